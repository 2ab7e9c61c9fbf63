"""The Windows release ZIP as a Windows user unpacks it: what its README.txt
and LICENSE.txt say, and in each program the resources Explorer and
Windows read, parsed from the .exe: the version (the project's), the icon,
and the manifest that asks for long paths and UTF-8 as the code page.
(The set-up test checks the ZIP's files and their line ends.)"""

import glob
import os
import re
import struct
import subprocess
import unittest
import xml.etree.ElementTree as ElementTree
import zipfile

PROGRAMS = ("dotsmith", "tracesmith")
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


def resources(image):
    """The resources of a PE file: {(type, name): data}, the first language
    of each (a program has one)."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    optional = pe + 24
    if struct.unpack_from("<H", image, optional)[0] != 0x20B:
        raise ValueError("not a 64-bit PE file")
    # The data directories of PE32+ begin 112 bytes into the optional
    # header; the third is the resources'.
    root_rva, _ = struct.unpack_from("<II", image, optional + 112 + 2 * 8)
    table = optional + optional_size
    spans = [struct.unpack_from("<8xIIII", image, table + 40 * i) for i in range(sections)]

    def at(rva):
        for size, address, raw_size, raw in spans:
            if address <= rva < address + max(size, raw_size):
                return raw + rva - address
        raise ValueError("RVA %#x is in no section" % rva)

    root = at(root_rva)

    def entries(directory):
        named, ids = struct.unpack_from("<12xHH", image, root + directory)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", image, root + directory + 16 + 8 * i)
            yield name, target

    found = {}
    for kind, names in entries(0):
        for name, languages in entries(names & 0x7FFFFFFF):
            _, leaf = next(entries(languages & 0x7FFFFFFF))
            rva, size = struct.unpack_from("<II", image, root + leaf)
            found[(kind, name)] = image[at(rva):at(rva) + size]
    return found


def version_strings(block):
    """The StringFileInfo of a VS_VERSIONINFO: {key: value}, and its fixed
    part's file and product versions as four numbers each."""
    def node(offset):
        length, value_length, kind = struct.unpack_from("<HHH", block, offset)
        end_key = block.index(b"\0\0", offset + 6)
        while (end_key - offset - 6) % 2:
            end_key = block.index(b"\0\0", end_key + 1)
        key = block[offset + 6:end_key].decode("utf-16-le")
        value = (end_key + 2 + 3) & ~3
        children = (value + (value_length * 2 if kind == 1 else value_length) + 3) & ~3
        return key, length, value, value_length, kind, children

    key, length, value, value_length, _, children = node(0)
    assert key == "VS_VERSION_INFO", key
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", block, value)
    assert signature == 0xFEEF04BD
    numbers = lambda high, low: (high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF)  # noqa: E731
    strings = {}

    def walk(offset, end):
        while offset < end:
            key, length, value, value_length, kind, children = node(offset)
            if kind == 1 and value_length:
                strings[key] = block[value:value + 2 * value_length].decode("utf-16-le").rstrip("\0")
            walk(children, offset + length)
            offset = (offset + length + 3) & ~3

    walk(children, length)
    return strings, numbers(file_ms, file_ls), numbers(product_ms, product_ls)


class WindowsRelease(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        exe = os.environ.get("DOTSMITH_EXE", "")
        build = os.path.dirname(os.path.dirname(exe))
        found = glob.glob(os.path.join(build, "coordinate-kml-*-windows-x86_64.zip"))
        if not exe or len(found) != 1:
            raise unittest.SkipTest("no Windows release built beside %r (the windows_build test makes it)" % exe)
        cls.release = found[0]
        # The project's version, as the POSIX program says it.
        said = subprocess.run([os.environ["DOTSMITH"], "--version"], capture_output=True, text=True, check=True)
        cls.version = re.match(r"dotsmith \(coordinate-kml\) (\S+)\n", said.stdout).group(1)

    def setUp(self):
        self.archive = zipfile.ZipFile(self.release)
        self.addCleanup(self.archive.close)
        self.top = "coordinate-kml-%s-windows-x86_64/" % self.version

    def read(self, name):
        return self.archive.read(self.top + name)

    def test_the_texts(self):
        # Their names and line ends are the set-up's checks; here what they
        # say: the licence word for word, and how to start the programs.
        with open(os.path.join(os.environ["PROJECT_SOURCE_DIR"], "LICENSE"), "rb") as file:
            self.assertEqual(self.read("LICENSE.txt").replace(b"\r\n", b"\n"), file.read())
        readme = self.read("README.txt").decode("ascii").replace("\r\n", "\n")
        self.assertIn(self.version, readme.split("\n")[0])
        for words in ("double-click dotsmith.exe or tracesmith.exe", "cmd.exe", "*.txt", "/?",
                      "Lists dropped on dotsmith.exe or tracesmith.exe in Explorer"):
            self.assertIn(words, readme.replace("\n", " "))

    def test_each_program_carries_its_version_icon_and_manifest(self):
        numbers = tuple(int(part) for part in self.version.split(".")) + (0,)
        for program in PROGRAMS:
            with self.subTest(program=program):
                found = resources(self.read(program + ".exe"))
                strings, file_version, product_version = version_strings(found[(RT_VERSION, 1)])
                self.assertEqual((file_version, product_version), (numbers[:4], numbers[:4]))
                self.assertEqual({key: strings[key] for key in
                                  ("FileVersion", "ProductVersion", "OriginalFilename", "ProductName")},
                                 {"FileVersion": self.version, "ProductVersion": self.version,
                                  "OriginalFilename": program + ".exe", "ProductName": "coordinate-kml"})
                self.assertTrue(strings["FileDescription"].startswith(program + ": "), strings)

                # The icon: its group names images of 16, 32 and 48 pixels,
                # each there as a 32-bit bitmap of that size.
                group = found[(RT_GROUP_ICON, 1)]
                reserved, kind, count = struct.unpack_from("<HHH", group)
                self.assertEqual((reserved, kind), (0, 1))
                sides = []
                for i in range(count):
                    width, height, _, _, _, bits, size, image = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
                    bitmap = found[(RT_ICON, image)]
                    self.assertEqual(len(bitmap), size)
                    self.assertEqual(struct.unpack_from("<IiiHH", bitmap), (40, width, 2 * height, 1, 32))
                    sides.append(width)
                self.assertEqual(sorted(sides), [16, 32, 48])

                manifest = ElementTree.fromstring(found[(RT_MANIFEST, 1)])
                settings = {element.tag.split("}")[1]: element.text
                            for element in manifest.iter() if element.tag.endswith(("longPathAware",
                                                                                     "activeCodePage"))}
                self.assertEqual(settings, {"longPathAware": "true", "activeCodePage": "UTF-8"})
                identity = manifest.find("{urn:schemas-microsoft-com:asm.v1}assemblyIdentity")
                self.assertEqual(identity.get("version"), ".".join(map(str, numbers[:4])))


if __name__ == "__main__":
    unittest.main()
