"""Where a document goes and what it replaces: a name that stands for a
descriptor is written there; lists that would clash are refused before
anything is opened; a replaced document keeps its mode, owner, group and
extended attributes; a link in a shared folder is followed only as the
system would follow it, and a dangling one is created at its target; no new
file is left behind by any signal; a list named by a descriptor has its
document on standard output."""

import os
import shutil
import signal
import struct
import subprocess
import time

import support
from support import CommandLineTestCase

# Another user for the documents of "a colleague": nobody's ids, or the ids
# the kernel uses for an unknown owner.
OTHER_UID, OTHER_GID = 65534, 65534


def acl_xattr(entries):
    """The bytes of a system.posix_acl_access attribute: version 2, then
    (tag, permissions, id) per entry."""
    return struct.pack("<I", 2) + b"".join(struct.pack("<HHI", tag, perm, ident) for tag, perm, ident in entries)


class Descriptors(CommandLineTestCase):
    def shell(self, script, **kwargs):
        return subprocess.run(["bash", "-c", script, support.program_path("dotsmith")], cwd=self.workdir,
                              env=support.plain_environment(), capture_output=True, timeout=support.TIMEOUT,
                              start_new_session=True, **kwargs)

    def test_a_document_named_by_a_descriptor_is_written_there(self):
        good, document = support.document_of("dotsmith", "1")
        # (the document's name, the shell around the run, what out.kml holds after)
        cases = [
            ("/dev/stdout", '"$0" -q -o /dev/stdout a.txt >> out.kml', b"log\n" + document),
            ("/dev/stdout", '{ echo H; "$0" -q -o /dev/stdout a.txt; echo F; } > out.kml',
             b"H\n" + document + b"F\n"),
            ("/dev/fd/1", '{ echo H; "$0" -q -o /dev/fd/1 a.txt; } > out.kml', b"H\n" + document),
            ("/proc/self/fd/3", '{ echo H >&3; "$0" -q -o /proc/self/fd/3 a.txt; } 3>> out.kml',
             b"log\nH\n" + document),
            ("/dev/stderr", '"$0" -q -o /dev/stderr a.txt 2>> out.kml', b"log\n" + document),
            ("a link to /dev/stdout", 'ln -s /dev/stdout link.kml && "$0" -q -o link.kml a.txt >> out.kml',
             b"log\n" + document),
        ]
        for what, script, holds in cases:
            with self.subTest(what=what, script=script):
                self.setUp()
                self.write_file("a.txt", good)
                self.write_file("out.kml", b"log\n")
                before = os.stat(self.path("out.kml")).st_ino
                done = self.shell(script)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                self.assertEqual(self.read_file("out.kml"), holds)
                self.assertEqual(os.stat(self.path("out.kml")).st_ino, before, "the file was replaced")
                self.assertNotIn("a.kml", self.names())

    def test_a_descriptor_the_program_was_not_given_is_not_there(self):
        # Every N not open at the start, the lowest among them, which the
        # program's own files (its wake pipe, the list, the document's
        # folder and new file) take, included; as a list, as a document,
        # and both at once.
        good, _ = support.document_of("dotsmith", "1")
        self.write_file("a.txt", good)
        for n in range(3, 13):
            with self.subTest(n=n):
                name = "/dev/fd/%d" % n
                done = self.shell('exec %d>&-; "$0" -q -o %s a.txt' % (n, name))
                self.assertEqual(done.returncode, 2)
                self.assertIn('cannot create "%s": No such file or directory' % name, done.stderr.decode())
                for script in ('exec %d<&-; "$0" -q %s' % (n, name), 'exec %d<&-; "$0" -q -o - %s' % (n, name),
                               'exec %d<&-; "$0" -q -o /proc/self/fd/%d %s' % (n, n, name)):
                    done = self.shell(script)
                    self.assertEqual(done.returncode, 2, script)
                    self.assertIn('No such file or directory', done.stderr.decode(), script)
        self.assertEqual(self.names(), ["a.txt"])

    def test_a_fifo_or_a_device_is_written_straight(self):
        good, document = support.document_of("dotsmith", "1")
        self.write_file("a.txt", good)
        os.mkfifo(self.path("pipe.kml"))
        os.symlink("pipe.kml", self.path("to-pipe.kml"))
        for name in ("pipe.kml", "to-pipe.kml"):
            with self.subTest(name=name):
                reader = subprocess.Popen(["cat", self.path("pipe.kml")], stdout=subprocess.PIPE)
                done = self.run_program("dotsmith", "-q", "-o", name, "a.txt")
                self.assertEqual(reader.communicate(timeout=support.TIMEOUT)[0], document)
                self.assertEqual(done.returncode, 0)
                self.assertEqual(self.names(), ["a.txt", "pipe.kml", "to-pipe.kml"])
        done = self.run_program("dotsmith", "-q", "-o", "/dev/null", "a.txt")
        self.assertEqual(done.returncode, 0)
        self.assertTrue(os.path.exists("/dev/null") and not os.path.isfile("/dev/null"))

    def test_a_list_named_by_a_descriptor_has_its_document_on_standard_output(self):
        good, document = support.document_of("dotsmith", "1")
        self.write_file("a.txt", good)
        for script in ('"$0" -q /dev/stdin < a.txt', '"$0" -q <(cat a.txt)', '"$0" -q /dev/fd/5 5< a.txt',
                       '"$0" -q /proc/self/fd/0 < a.txt'):
            with self.subTest(script=script):
                done = self.shell(script)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                self.assertEqual(done.stdout, document)
                self.assertEqual(self.names(), ["a.txt"])


class Clashes(CommandLineTestCase):
    def test_lists_that_clash_are_refused_before_anything_is_opened(self):
        good, _ = support.document_of("dotsmith", "1")
        # (what, the arguments, the line that names the clash)
        cases = [
            ("two lists, one document", ["a.txt", "a.csv"],
             'the lists "a.txt" and "a.csv" have one document, "a.kml"'),
            ("one list twice", ["a.txt", "./a.txt"], 'the lists "a.txt" and "./a.txt" have one document, "a.kml"'),
            ("a document that is the next list", ["q.txt", "q.kml"], 'the document of "q.txt" is the list "q.kml"'),
            ("a document that is an earlier list", ["q.kml", "q.txt"],
             'the document of "q.txt" is the list "q.kml"'),
            ("- twice", ["-", "-"], 'the lists "-" and "-" are one stream, which is read only once'),
            ("- and /dev/stdin", ["-", "/dev/stdin"],
             'the lists "-" and "/dev/stdin" are one stream, which is read only once'),
            ("two streams to standard output", ["/dev/fd/0", "/dev/fd/5"],
             'the lists "/dev/fd/0" and "/dev/fd/5" both have their document on standard output'),
            # Named by -o, a device is written to; named after the list, it is
            # no file the user asked for.
            ("a document beside its list that is a device", ["a.txt", "dev.txt"],
             'the document of "dev.txt" would be "dev.kml", a device and not a file: name the document with -o'),
        ]
        for what, arguments, line in cases:
            with self.subTest(what=what):
                self.setUp()
                for name in ("a.txt", "a.csv", "q.txt", "q.kml", "dev.txt"):
                    self.write_file(name, good)
                self.write_file("a.kml", b"earlier\n")
                os.symlink("/dev/null", self.path("dev.kml"))
                listing = {name: self.read_file(name) for name in self.names()}
                done = self.run_program("dotsmith", *arguments, stdin=good,
                                        prefix=("bash", "-c", 'exec "$@" 5</dev/null', "bash"))
                self.assertRan(done, 64, "dotsmith: %s\nUsage: dotsmith [OPTION]... LIST...\n"
                                         "Try 'dotsmith --help' for more information.\n" % line, stdout=b"")
                self.assertEqual({name: self.read_file(name) for name in self.names()}, listing)

    def test_the_clash_in_bulgarian(self):
        if not support.locale_available(support.BULGARIAN):
            self.skipTest("the locale %s is not there (tools/install-deps makes it)" % support.BULGARIAN)
        good, _ = support.document_of("dotsmith", "1")
        for name in ("q.txt", "q.kml"):
            self.write_file(name, good)
        done = self.run_program("dotsmith", "q.txt", "q.kml", env=support.plain_environment(LC_ALL=support.BULGARIAN))
        self.assertEqual(done.returncode, 64)
        self.assertIn("документът на „q.txt“ е списъкът „q.kml“", done.stderr.decode())
        self.write_file("dev.txt", good)
        os.symlink("/dev/null", self.path("dev.kml"))
        done = self.run_program("dotsmith", "dev.txt", env=support.plain_environment(LC_ALL=support.BULGARIAN))
        self.assertEqual(done.returncode, 64)
        self.assertIn("документът на „dev.txt“ би бил „dev.kml“, което е устройство, а не файл: посочете документа с -o",
                      done.stderr.decode())


class Replaced(CommandLineTestCase):
    def test_a_replaced_document_keeps_its_mode_owner_group_and_attributes(self):
        good, document = support.document_of("dotsmith", "1")
        root = os.geteuid() == 0
        # (what, the mode, the owner and group, extended attributes)
        cases = [
            ("private", 0o600, None, {}),
            ("group-shared", 0o664, None, {}),
            ("with attributes", 0o640, None, {"user.origin": b"survey 7"}),
            ("with an access list", 0o660, None,
             {"system.posix_acl_access": acl_xattr([(1, 6, 0xFFFFFFFF), (2, 4, 4242), (4, 4, 0xFFFFFFFF),
                                                    (0x10, 6, 0xFFFFFFFF), (0x20, 0, 0xFFFFFFFF)])}),
            ("a colleague's", 0o644, (OTHER_UID, OTHER_GID), {}),
        ]
        for what, mode, owner, attributes in cases:
            with self.subTest(what=what):
                if owner and not root:
                    self.skipTest("only root can give a file to another user here")
                self.setUp()
                self.write_file("list.txt", good)
                self.write_file("list.kml", b"earlier\n")
                try:
                    for name, value in attributes.items():
                        os.setxattr(self.path("list.kml"), name, value)
                except OSError as error:
                    self.skipTest("this file system keeps no %s: %s" % (name, error))
                os.chmod(self.path("list.kml"), mode)
                if owner:
                    os.chown(self.path("list.kml"), *owner)
                before = os.stat(self.path("list.kml"))
                done = self.run_program("dotsmith", "-q", "list.txt")
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                self.assertEqual(self.read_file("list.kml"), document)
                after = os.stat(self.path("list.kml"))
                self.assertNotEqual(after.st_ino, before.st_ino, "replaced, not written through")
                self.assertEqual((oct(after.st_mode & 0o7777), after.st_uid, after.st_gid),
                                 (oct(mode), before.st_uid, before.st_gid))
                for name, value in attributes.items():
                    self.assertEqual(os.getxattr(self.path("list.kml"), name), value, name)
                self.assertEqual(self.names(), ["list.kml", "list.txt"])

    def test_a_plain_user_keeps_the_mode_and_gives_what_the_system_lets_it(self):
        # A plain user may not give a file away: the document becomes the
        # user's, with the mode it had, and the run does not fail for it.
        if os.geteuid() != 0:
            self.skipTest("needs root to make a document that another user replaces")
        setpriv = shutil.which("setpriv")
        if not setpriv:
            self.skipTest("setpriv (util-linux) is not there to run the program as another user")
        good, document = support.document_of("dotsmith", "1")
        os.chmod(self.workdir, 0o755)
        self.write_file("shared/list.txt", good)
        self.write_file("shared/list.kml", b"earlier\n")
        os.chmod(self.path("shared"), 0o777)
        os.chmod(self.path("shared/list.kml"), 0o666)
        prefix = (setpriv, "--reuid=%d" % OTHER_UID, "--regid=%d" % OTHER_GID, "--clear-groups")
        probe = subprocess.run(prefix + ("test", "-x", support.program_path("dotsmith")), cwd=self.workdir)
        if probe.returncode != 0:
            self.skipTest("the user %d cannot reach the built program from here" % OTHER_UID)
        done = self.run_program("dotsmith", "-q", "shared/list.txt", prefix=prefix)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(self.read_file("shared/list.kml"), document)
        after = os.stat(self.path("shared/list.kml"))
        self.assertEqual((oct(after.st_mode & 0o7777), after.st_uid, after.st_gid), (oct(0o666), OTHER_UID, OTHER_GID))

    def test_a_document_with_other_links_is_replaced_not_written_through(self):
        good, document = support.document_of("dotsmith", "1")
        self.write_file("list.txt", good)
        self.write_file("list.kml", b"earlier\n")
        os.link(self.path("list.kml"), self.path("other.kml"))
        done = self.run_program("dotsmith", "-q", "list.txt")
        self.assertEqual(done.returncode, 0)
        self.assertEqual((self.read_file("list.kml"), self.read_file("other.kml")), (document, b"earlier\n"))

    def test_the_staged_name_is_within_the_systems_limit(self):
        good, document = support.document_of("dotsmith", "1")
        # 244 and 255 characters convert; one more is too long for the
        # system, as for any program.
        for length, code in ((244, 0), (255, 0), (256, 36)):
            with self.subTest(length=length):
                self.setUp()
                self.write_file("list.txt", good)
                name = "d" * (length - 4) + ".kml"
                self.write_file("d" * min(length - 4, 251) + ".kml", b"earlier\n")
                done = self.run_program("dotsmith", "-q", "-o", name, "list.txt")
                self.assertEqual(done.returncode, code, done.stderr)
                if code == 0:
                    self.assertEqual(self.read_file(name), document)
                self.assertEqual(len(self.names()), 2)


class Links(CommandLineTestCase):
    def test_a_link_in_a_shared_folder_is_followed_as_the_system_would(self):
        if os.geteuid() != 0:
            self.skipTest("only root can make a link owned by another user here")
        good, document = support.document_of("dotsmith", "1")
        # (what, the link's owner, the folder's owner, the code)
        cases = [
            ("another user's link", OTHER_UID, 0, 5),
            ("the user's own link", 0, 0, 0),
            ("the folder owner's link", OTHER_UID, OTHER_UID, 0),
        ]
        for what, link_owner, folder_owner, code in cases:
            with self.subTest(what=what):
                self.setUp()
                self.write_file("list.txt", good)
                self.write_file("important", b"important\n")
                os.mkdir(self.path("shared"))
                os.chmod(self.path("shared"), 0o1777)
                os.chown(self.path("shared"), folder_owner, folder_owner)
                os.symlink(self.path("important"), self.path("shared/doc.kml"))
                os.lchown(self.path("shared/doc.kml"), link_owner, link_owner)
                done = self.run_program("dotsmith", "-q", "-o", "shared/doc.kml", "list.txt")
                self.assertEqual(done.returncode, code, done.stderr)
                self.assertEqual(self.read_file("important"), b"important\n" if code else document)
                if code:
                    self.assertIn('cannot create "shared/doc.kml": Permission denied', done.stderr.decode())
                self.assertTrue(os.path.islink(self.path("shared/doc.kml")))
                self.assertEqual(self.names("shared"), ["doc.kml"])

    def test_a_dangling_link_is_created_at_its_target(self):
        good, document = support.document_of("dotsmith", "1")
        self.write_file("list.txt", good)
        os.mkdir(self.path("real"))
        os.symlink("real/doc.kml", self.path("doc.kml"))
        done = self.run_program("dotsmith", "-q", "-o", "doc.kml", "list.txt")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertTrue(os.path.islink(self.path("doc.kml")), "the link stays a link")
        self.assertEqual(self.read_file("real/doc.kml"), document)
        self.assertEqual(self.names("real"), ["doc.kml"])


class Leftovers(CommandLineTestCase):
    def test_no_new_file_is_left_by_any_signal(self):
        records = b"".join(b"%d 42.5 23.25\n" % n for n in range(1, 3001))
        for signum in (signal.SIGQUIT, signal.SIGUSR1, signal.SIGALRM, signal.SIGKILL):
            with self.subTest(signal=signum.name):
                self.setUp()
                self.write_file("big.kml", b"earlier\n")
                os.mkfifo(self.path("big.txt"))
                program = subprocess.Popen([support.program_path("dotsmith"), "-q", "big.txt"], cwd=self.workdir,
                                           env=support.plain_environment(), stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                           start_new_session=True)
                self.addCleanup(lambda: program.poll() is None and program.kill())
                with open(self.path("big.txt"), "wb") as fifo:
                    fifo.write(records)
                    fifo.flush()
                    deadline = time.monotonic() + support.TIMEOUT
                    while not any(size > 0 for size in support.staged_sizes(program.pid, self.workdir)):
                        self.assertLess(time.monotonic(), deadline, "no blocks were written")
                        time.sleep(0.01)
                    program.send_signal(signum)
                    program.wait(timeout=support.TIMEOUT)
                self.assertEqual(program.returncode, -signum)
                self.assertEqual(self.names(), ["big.kml", "big.txt"])
                self.assertEqual(self.read_file("big.kml"), b"earlier\n")
