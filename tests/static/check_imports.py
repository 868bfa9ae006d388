#!/usr/bin/env python3
"""Checks the import table of the built setup program against imports.tsv, the reviewed list of
the functions it imports with the oldest Windows client that has each one.

The program promises Windows 7 SP1. A function imported directly that Windows 7 lacks stops the
program before its first line, and Wine does not notice: it has every function. The check fails,
naming the function, when the program imports one that the list does not hold, or one whose
minimum client is newer than Windows 7. It also fails when the list holds a function that the
program no longer imports, or one that the review (imports-review.md) does not name: the list
and the review describe the program as built, not as it once was.

Usage: check_imports.py SETUP_EXE IMPORTS_TSV REVIEW_MD"""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from check_exe import PeFile  # noqa: E402

# Client versions in order of release; the list may name no other. Windows 7 SP1 is the oldest
# Windows the program promises to start on.
CLIENTS = ["Windows NT 4.0", "Windows 2000 Professional", "Windows XP", "Windows Vista", "Windows 7", "Windows 8",
           "Windows 8.1", "Windows 10"]
OLDEST_PROMISED = "Windows 7"


def client_rank(client):
    """The position of a client version in CLIENTS; "Windows 10, version 1607" ranks as Windows 10.
    None for a name that is none of them."""
    for rank, known in reversed(list(enumerate(CLIENTS))):
        if client == known or client.startswith(known + ","):
            return rank
    return None


def read_list(path):
    """{(dll in lower case, function): (minimum client, line number)}, and the problems of the
    file itself (a short row, a function listed twice)."""
    rows, problems = {}, []
    header_seen = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split("\t")
            if not header_seen:
                header_seen = True
                continue
            if len(fields) != 4 or not all(field.strip() for field in fields):
                problems.append(f"line {number}: not four tab-separated fields: {line!r}")
                continue
            dll, function, client, _source = fields
            key = (dll.lower(), function)
            if key in rows:
                problems.append(f"line {number}: {dll} {function} listed twice")
            rows[key] = (client, number)
    return rows, problems


def named_in_review(path):
    """The words that the review writes as code (`Name`)."""
    with open(path, encoding="utf-8") as f:
        return set(re.findall(r"`([A-Za-z_][A-Za-z0-9_]*)`", f.read()))


def problems_of(exe, list_path, review_path):
    """Every disagreement between the program's imports, the list and the review, one line each."""
    imported = {(dll.lower(), function): dll for dll, function in PeFile(exe).imported_functions()}
    rows, problems = read_list(list_path)
    oldest = client_rank(OLDEST_PROMISED)
    for key in sorted(imported):
        dll, function = imported[key], key[1]
        if key not in rows:
            problems.append(f"{dll} {function}: imported, but not in the list: look up its minimum client and "
                            f"its rules, and add it to {os.path.basename(list_path)} and the review")
            continue
        client, number = rows[key]
        rank = client_rank(client)
        if rank is None:
            problems.append(f"{dll} {function}: unknown minimum client {client!r} (line {number})")
        elif rank > oldest:
            problems.append(f"{dll} {function}: needs {client}, newer than {OLDEST_PROMISED}: Windows 7 would "
                            "refuse to start the program; look it up by name (GetProcAddress) instead")
    for key, (client, number) in sorted(rows.items(), key=lambda item: item[1][1]):
        if key not in imported:
            problems.append(f"{key[0]} {key[1]}: listed (line {number}) but no longer imported: remove the row "
                            "and its review entry")
    reviewed = named_in_review(review_path)
    for dll, function in sorted(rows):
        if (dll, function) in imported and function not in reviewed:
            problems.append(f"{dll} {function}: listed but not named in {os.path.basename(review_path)}")
    return problems


class SetupImports(unittest.TestCase):
    exe = list_path = review_path = None

    def test_every_import_is_listed_and_exists_on_windows_7(self):
        problems = problems_of(self.exe, self.list_path, self.review_path)
        self.assertEqual(problems, [], "\n" + "\n".join(problems))


def with_client(function, client):
    """A change to the list: function's minimum client becomes client."""
    def change(lines, review):
        return [re.sub(rf"^([^\t]+\t{function}\t)[^\t]+", rf"\g<1>{client}", line) for line in lines], review
    return change


def without_row(function):
    def change(lines, review):
        return [line for line in lines if line.split("\t")[1:2] != [function]], review
    return change


def with_row(row):
    def change(lines, review):
        return lines + [row + "\n"], review
    return change


def review_without(function):
    def change(lines, review):
        return lines, review.replace(f"`{function}`", function)
    return change


class TheCheck(unittest.TestCase):
    """The check itself, on copies of the list and the review with one thing wrong: each must give
    exactly the one complaint, naming the function."""
    CASES = [
        ("a function the list lacks", without_row("CloseHandle"), "KERNEL32.dll CloseHandle: imported, but not in"),
        ("a Windows 8 function", with_client("GetTickCount", "Windows 8"),
         "KERNEL32.dll GetTickCount: needs Windows 8, newer than Windows 7"),
        ("a Windows 10 update", with_client("MessageBoxW", "Windows 10, version 1607"),
         "USER32.dll MessageBoxW: needs Windows 10, version 1607, newer than Windows 7"),
        ("a client the check does not know", with_client("DeleteDC", "Windows 2000"),
         "GDI32.dll DeleteDC: unknown minimum client 'Windows 2000'"),
        ("a row for a function no longer imported",
         with_row("KERNEL32.dll\tGetTickCount64\tWindows Vista\tsysinfoapi/nf-sysinfoapi-gettickcount64"),
         "kernel32.dll GetTickCount64: listed (line"),
        ("a row written twice", with_row("USER32.dll\tGetDC\tWindows XP\tsomewhere"), ": USER32.dll GetDC listed twice"),
        ("a function the review does not name", review_without("SetPropW"),
         "user32.dll SetPropW: listed but not named in"),
    ]

    def test_each_fault_gives_its_one_complaint(self):
        import tempfile
        with open(SetupImports.list_path, encoding="utf-8") as f:
            lines = f.readlines()
        with open(SetupImports.review_path, encoding="utf-8") as f:
            review = f.read()
        for name, change, expected in self.CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                changed_lines, changed_review = change(lines, review)
                self.assertTrue((changed_lines, changed_review) != (lines, review), "the case changes nothing")
                list_copy, review_copy = os.path.join(folder, "imports.tsv"), os.path.join(folder, "review.md")
                with open(list_copy, "w", encoding="utf-8") as f:
                    f.writelines(changed_lines)
                with open(review_copy, "w", encoding="utf-8") as f:
                    f.write(changed_review)
                problems = problems_of(SetupImports.exe, list_copy, review_copy)
                self.assertEqual(len(problems), 1, problems)
                self.assertIn(expected, problems[0])


if __name__ == "__main__":
    SetupImports.exe, SetupImports.list_path, SetupImports.review_path = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1], verbosity=2)
