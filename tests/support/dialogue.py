"""The waits of a run in the order the dialogue comes to them, and the one
walk through them that every driver of the programs takes: the tmux harness
of the end-to-end and fault tests (harness.TerminalRun), and the
pseudo-terminal driver of the read-back and real-data tests and of the
benchmark (pty_driver.Session).

A driver has two methods: wait_for(wait), which returns once the program
shows that wait (one of WAITS), and type(text), which types the text as it
is, control characters included.
"""

import expected

# The waits of a run, in order: the source's name, the result's name, the
# form key, and the last key after the closing line.
WAITS = ("source prompt", "result prompt", "form question", "last wait")

# What ends the answer at each wait: a name is a line, the keys are keys.
_ENDINGS = {"source prompt": "\r", "result prompt": "\r", "form question": "", "last wait": ""}

# A text each wait shows and nothing shows earlier, for a driver that looks
# at what the terminal was sent rather than at the screen.
LANDMARKS = {
    "source prompt": expected.SOURCE_PROMPT.strip(),
    "result prompt": expected.RESULT_PROMPT.strip(),
    "form question": expected.QUESTION.strip()[:-len("( )")].strip(),
    "last wait": expected.FINISHED.strip(),
}


def walk(driver, *answers, then_wait=False):
    """Gives the answers to the waits in their order, each once its wait has
    come: the source's name, the result's name, the form key, the last key,
    as far as they are given. With `then_wait`, waits for the next wait after
    the last answer as well (with no answers: for the first)."""
    if len(answers) > len(WAITS):
        raise ValueError("a run has only %d waits: %r" % (len(WAITS), answers))
    for wait, answer in zip(WAITS, answers):
        driver.wait_for(wait)
        driver.type(answer + _ENDINGS[wait])
    if then_wait and len(answers) < len(WAITS):
        driver.wait_for(WAITS[len(answers)])
