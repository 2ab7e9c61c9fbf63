# Completion for dotsmith and tracesmith, in bash and in zsh (with its
# completion system, as bashcompinit needs it too): the options, and the
# values of those that take one of a few (the angle forms after -f, --form=
# and a group such as -qf; the formats after -t and --to=), as the program's
# own --help lists them, so an option or a value added to the program is
# completed without a change here; file names after -o; and for the lists
# the *.txt, *.csv and *.tsv files and the folders first, every file only
# when none of those fits.
# Installed under both names in share/bash-completion/completions, where
# bash-completion looks for a command's completion the first time it is
# needed; it also works sourced on its own, in either shell:
#
#   zsh:  autoload -U compinit bashcompinit && compinit && bashcompinit
#         source .../coordinate-kml.bash
#
# Only what both shells share is used: no mapfile, no compopt in zsh, and no
# compgen, whose zsh stand-in (bashcompinit's) ignores the word it is given.
# In zsh the one function runs with the sh options (arrays from 0), and its
# answers go to zsh's compadd word by word (the end of this file), so that
# an option ending in "=" is left open and a folder gets its "/".

# The options known when the program cannot be asked (not found, or it
# printed no option lines), as _coordinate_kml_options prints them;
# tests/cli/test_completion.py holds them equal to what the programs print.
_coordinate_kml_known_options='f --form N 1 2 3
o --output DOCUMENT
c --crs CRS
- --swap-axes
z --heights
q --quiet
t --to FORMAT kml kmz geojson gpx
- --name TEXT
- --color RRGGBB
- --width N
i --from KIND plain csv
- --separator SEP , ; tab space
- --columns ROLES
- --decimal-comma
- --color-by COLUMN
h --help
- --version'

# Prints one line per option, "S --long VALUE CHOICE...": S the short letter
# or "-" for none, VALUE the name of its value or empty for an option without
# one, then the values it takes where the help lists them; read from the
# option lines of "PROGRAM --help" (in the C locale, where the names of
# values are not translated):
#   "  -f, --form=N    ...", "  -q, --quiet    ...", "      --version    ..."
# and, under an option's help, indented two columns past its words, one line
# for each value it takes, the value first:
#   "                           2  id latD latM lonD lonM"
_coordinate_kml_options()
{
    local program=$1 line short word option= choices= found=
    local choice_indent='                           '
    case $program in
    "~/"*) program=$HOME/${program#"~/"} ;;
    esac
    while IFS= read -r line; do
        case $line in
        "$choice_indent"[!\ ]*)
            if [[ -n $option ]]; then
                word=${line#"$choice_indent"}
                choices+=" ${word%% *}"
            fi
            continue
            ;;
        esac
        line=${line#"${line%%[! ]*}"}
        short=-
        case $line in
        -[A-Za-z0-9]", --"*)
            short=${line:1:1}
            line=${line:4}
            ;;
        -[A-Za-z0-9]" "*)
            [[ -n $option ]] && printf '%s%s\n' "$option" "$choices"
            option=
            printf '%s - \n' "${line:1:1}"
            found=1
            continue
            ;;
        --[A-Za-z0-9]*) ;;
        "")
            # The options end with a blank line.
            [[ -n $option ]] && printf '%s%s\n' "$option" "$choices"
            option=
            continue
            ;;
        *) continue ;;
        esac
        [[ -n $option ]] && printf '%s%s\n' "$option" "$choices"
        word=${line%% *}
        case $word in
        *=*) option="$short ${word%%=*} ${word#*=}" ;;
        *) option="$short $word " ;;
        esac
        choices=
        found=1
    done < <(LC_ALL=C "$program" --help 2>/dev/null </dev/null)
    [[ -n $option ]] && printf '%s%s\n' "$option" "$choices"
    [[ -n $found ]] || printf '%s\n' "$_coordinate_kml_known_options"
}

# Adds "PREFIX" + each file or folder whose name begins with WORD to
# COMPREPLY. KIND: "lists" for the *.txt, *.csv and *.tsv files and the
# folders (every file
# when none fits), "files" for every file. Globbing here rather than compgen
# keeps both shells alike.
_coordinate_kml_files()
{
    local prefix=$1 word=$2 kind=$3 entry shown home= wanted=() others=()
    case $word in
    "~/"*) home=$HOME ;;
    esac
    local pattern=$word
    [[ -n $home ]] && pattern=$home/${word#"~/"}
    # (Not "path": zsh ties that name to PATH.)
    for entry in "$pattern"*; do
        [[ -e $entry || -L $entry ]] || continue
        shown=$entry
        [[ -n $home ]] && shown="~/"${entry#"$home"/}
        if [[ $kind == files || -d $entry ]]; then
            wanted+=("$prefix$shown")
            continue
        fi
        case $entry in
        *.[tT][xX][tT] | *.[cC][sS][vV] | *.[tT][sS][vV]) wanted+=("$prefix$shown") ;;
        *) others+=("$prefix$shown") ;;
        esac
    done
    if ((${#wanted[@]} > 0)); then
        COMPREPLY+=("${wanted[@]}")
    elif ((${#others[@]} > 0)); then
        COMPREPLY+=("${others[@]}")
    fi
}

# In bash only: readline's options for this completion.
_coordinate_kml_compopt()
{
    [[ -n ${BASH_VERSION-} ]] && compopt "$@" 2>/dev/null
    return 0
}

# Adds to COMPREPLY the values of the option at index I of the arrays of
# _coordinate_kml_complete beginning with WORD, each after PREFIX (empty
# after a separate option word, "--form=" or "-qf" when the value is written
# in the same word): the values its help lists, or for -o the files.
_coordinate_kml_values()
{
    local i=$1 prefix=$2 word=$3 value
    if [[ ${longs[i]} == --output ]]; then
        _coordinate_kml_compopt -o filenames
        _coordinate_kml_files "$prefix" "$word" files
        return 0
    fi
    for value in ${choices[i]}; do
        [[ $value == "$word"* ]] && COMPREPLY+=("$prefix$value")
    done
    # The values of any other option are not known here: nothing is offered.
    return 0
}

# The index in the arrays of _coordinate_kml_complete of the long option a
# word names: itself, or the one option it begins (the programs take any
# unique beginning); -1 for none. Left in _coordinate_kml_index.
_coordinate_kml_long_index()
{
    local word=$1 k
    _coordinate_kml_index=-1
    for ((k = 0; k < ${#longs[@]}; k++)); do
        if [[ ${longs[k]} == "$word" ]]; then
            _coordinate_kml_index=$k
            return 0
        fi
        if [[ ${longs[k]} == "$word"* ]]; then
            if ((_coordinate_kml_index == -1)); then
                _coordinate_kml_index=$k
            else
                _coordinate_kml_index=-2
            fi
        fi
    done
    ((_coordinate_kml_index >= 0)) || _coordinate_kml_index=-1
    return 0
}

# The same for a short option's letter.
_coordinate_kml_short_index()
{
    local k
    _coordinate_kml_index=-1
    for ((k = 0; k < ${#shorts[@]}; k++)); do
        if [[ ${shorts[k]} == "$1" ]]; then
            _coordinate_kml_index=$k
            return 0
        fi
    done
    return 0
}

_coordinate_kml_complete()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD-1]}
    local i k short long value listed _coordinate_kml_index
    # The options: short letter ("-" for none), long name, name of the value
    # (empty for none), the values it takes (empty when not listed); the
    # helpers above read them.
    local shorts=() longs=() values=() choices=()
    COMPREPLY=()

    # bash splits "--form=2" at the "=" (it is in COMP_WORDBREAKS): the
    # value then follows a word "=" after the option. zsh keeps it one word.
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD-2]}
    fi

    # After "--" every word is a list.
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} == -- ]]; then
            _coordinate_kml_compopt -o filenames
            _coordinate_kml_files "" "$cur" lists
            return 0
        fi
    done

    while read -r short long value listed; do
        [[ -n $long ]] || continue
        shorts+=("$short")
        longs+=("$long")
        values+=("$value")
        choices+=("$listed")
    done < <(_coordinate_kml_options "${COMP_WORDS[0]}")

    # The value of the option in the word before: "-f 2", "--form 2",
    # "--form=2" in bash, and a group that ends in one, "-qf 2".
    case $prev in
    --?*)
        _coordinate_kml_long_index "$prev"
        i=$_coordinate_kml_index
        if ((i >= 0)) && [[ -n ${values[i]} ]]; then
            _coordinate_kml_values "$i" "" "$cur"
            return 0
        fi
        ;;
    -[!-]*)
        for ((k = 1; k < ${#prev}; k++)); do
            _coordinate_kml_short_index "${prev:$k:1}"
            i=$_coordinate_kml_index
            ((i >= 0)) || break
            if [[ -n ${values[i]} ]]; then
                # The value is the rest of the word, or the next word.
                if ((k == ${#prev} - 1)); then
                    _coordinate_kml_values "$i" "" "$cur"
                    return 0
                fi
                break
            fi
        done
        ;;
    esac

    case $cur in
    --*=*)
        # zsh: "--output=su" is one word.
        _coordinate_kml_long_index "${cur%%=*}"
        i=$_coordinate_kml_index
        ((i >= 0)) && _coordinate_kml_values "$i" "${cur%%=*}=" "${cur#*=}"
        return 0
        ;;
    -[!-]*)
        # A group of short options: complete the value of the one that takes
        # it, "-qf" giving -qf1, -qf2 and -qf3; a group of flags is done.
        for ((k = 1; k < ${#cur}; k++)); do
            _coordinate_kml_short_index "${cur:$k:1}"
            i=$_coordinate_kml_index
            ((i >= 0)) || return 0
            if [[ -n ${values[i]} ]]; then
                _coordinate_kml_values "$i" "${cur:0:$((k + 1))}" "${cur:$((k + 1))}"
                return 0
            fi
        done
        COMPREPLY=("$cur")
        return 0
        ;;
    -*)
        local matches=() valued=()
        for ((i = 0; i < ${#longs[@]}; i++)); do
            [[ ${longs[i]} == "$cur"* ]] || continue
            if [[ -n ${values[i]} ]]; then
                matches+=("${longs[i]}=")
                valued+=("$i")
            else
                matches+=("${longs[i]}")
            fi
        done
        if ((${#matches[@]} == 1 && ${#valued[@]} == 1)); then
            # One option that takes its value after "=": the line waits for
            # the value, with no blank after the "=" (zsh: see below).
            _coordinate_kml_compopt -o nospace
        fi
        COMPREPLY=("${matches[@]}")
        return 0
        ;;
    esac

    _coordinate_kml_compopt -o filenames
    _coordinate_kml_files "" "$cur" lists
    return 0
}

# zsh: the same function, given the words as bash gives them, its answers
# then handed to zsh's own compadd, which bashcompinit's stand-in for
# complete cannot do word by word: an answer ending in "=" gets no blank
# after it, a folder its "/" and a file its blank, as zsh completes files,
# and any other word (an option, a value) its blank. Run with the options
# that bashcompinit runs bash functions with (arrays from 0).
_coordinate_kml_zsh()
{
    emulate -L sh
    setopt kshglob noshglob braceexpand
    local -a COMP_WORDS COMPREPLY
    local COMP_CWORD=$((CURRENT - 1)) reply
    COMP_WORDS=("${words[@]}")
    _coordinate_kml_complete
    for reply in "${COMPREPLY[@]}"; do
        if [[ $reply == *= ]]; then
            compadd -S '' -- "$reply"
        elif [[ -e $reply || -L $reply ]]; then
            compadd -f -- "$reply"
        else
            compadd -- "$reply"
        fi
    done
}

if [[ -n ${ZSH_VERSION-} ]]; then
    compdef _coordinate_kml_zsh dotsmith tracesmith
else
    complete -F _coordinate_kml_complete dotsmith tracesmith
fi
