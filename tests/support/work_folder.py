"""The files of a test's own folder, for the test cases of the end-to-end,
fault and command-line tests: a test class that mixes this in sets
self.workdir in its setUp."""

import os


class WorkFolder:
    def path(self, name):
        return os.path.join(self.workdir, name)

    def write_file(self, name, content):
        """Writes `content` (bytes, or text as UTF-8) to `name` in the folder,
        making the folders on its way; returns the path."""
        if isinstance(content, str):
            content = content.encode("utf-8")
        os.makedirs(os.path.dirname(self.path(name)), exist_ok=True)
        with open(self.path(name), "wb") as file:
            file.write(content)
        return self.path(name)

    def read_file(self, name):
        with open(self.path(name), "rb") as file:
            return file.read()

    def names(self, folder=""):
        return sorted(os.listdir(self.path(folder) if folder else self.workdir))
