# bash completion for dotsmith and tracesmith: their options, the three
# angle forms after -f, and file names for the lists and after -o.
# Installed under both names in share/bash-completion/completions, where
# bash-completion looks for a command's completion the first time it is
# needed; it also works sourced on its own.

_coordinate_kml_complete()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD-1]}
    local i
    COMPREPLY=()

    # bash splits "--form=2" at the "=" (it is in COMP_WORDBREAKS): the
    # value then follows a word "=" after the option.
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD-2]}
    fi

    # After "--" every word is a list.
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} == -- ]]; then
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return
        fi
    done

    case $prev in
    -f | --form | --for | --fo | --f)
        mapfile -t COMPREPLY < <(compgen -W '1 2 3' -- "$cur")
        return
        ;;
    -o | --output | --outpu | --outp | --out | --ou | --o)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return
        ;;
    esac

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '--form= --output= --quiet --help --version' -- "$cur")
        # An option that takes its value after "=" is not finished by a blank.
        if ((${#COMPREPLY[@]} == 1)) && [[ ${COMPREPLY[0]} == *= ]]; then
            compopt -o nospace 2>/dev/null
        fi
        return
    fi

    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -F _coordinate_kml_complete dotsmith tracesmith
