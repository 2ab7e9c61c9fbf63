"""The help's lines that are the same on every platform: all but the
paragraph on the dialogue, the line of exit status 255 (the stops) and the
examples, whose words are the platform's (its shell and its stop keys)."""


def shared_help_lines(text):
    lines = text.split(b"\n")
    # The paragraph on the dialogue: between the first two blank lines.
    first = lines.index(b"")
    second = lines.index(b"", first + 1)
    # The examples: after their heading, the last line that ends in ":".
    heading = max(i for i, line in enumerate(lines) if line.endswith(b":"))
    return [line for i, line in enumerate(lines[:heading + 1])
            if not first < i < second and not line.startswith(b"  255  ")]
