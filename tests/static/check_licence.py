#!/usr/bin/env python3
"""The licence agreement texts keep the layout their dialogs were designed around: the line
count, the longest line (the memo's width), the title and the numbered clauses, and the
characters each dialog's font can show. Also checks the resource script that carries them.

Usage: check_licence.py [FOLDER]   (default: forms/licence of this source tree)"""
import os
import re
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
FOLDER = os.path.normpath(os.path.join(HERE, "..", "..", "forms", "licence"))

CLAUSE = re.compile(r"^(\d+)\) \S")
POLISH_LETTERS = set("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ")

# file, resource name, lines, longest line, an empty line after each clause, characters
TEXTS = {
    "pl": ("LicencjaT42.txt", "LICENCE_PL", 85, 76, True, "cp1250"),
    "en": ("LicencjaT42e.txt", "LICENCE_EN", 83, 61, False, "ascii"),
}


def split_lines(data):
    """The memo lines of a text file: UTF-8, LF line ends, every line ending with its LF."""
    text = data.decode("utf-8")
    if not text.endswith("\n"):
        raise ValueError("the last line has no line break")
    return text[:-1].split("\n")


def layout_problems(lines, blank_after_clause, clauses=11):
    """What breaks the agreed layout: an empty line, the title indented by 21 spaces, an empty
    line, then the clauses "1)".."11)", hard-wrapped with indented continuation lines."""
    problems = []
    if len(lines) < 4:
        return ["too short"]
    if lines[0] != "":
        problems.append("line 1 is not empty")
    if not re.fullmatch(r" {21}\S.*", lines[1]):
        problems.append("line 2 is not a title indented by 21 spaces")
    if lines[2] != "":
        problems.append("line 3 is not empty")
    numbers = []
    previous = ""
    for number, line in enumerate(lines[3:], 4):
        if "\t" in line or "\r" in line:
            problems.append(f"line {number} holds a tab or CR")
        if line != line.rstrip():
            problems.append(f"line {number} ends with a space")
        start = CLAUSE.match(line)
        if start:
            numbers.append(int(start.group(1)))
            if blank_after_clause and numbers[-1] > 1 and previous != "":
                problems.append(f"line {number}: clause {numbers[-1]} does not follow an empty line")
        elif line == "":
            if not blank_after_clause:
                problems.append(f"line {number} is empty")
            elif previous == "":
                problems.append(f"line {number}: two empty lines")
        elif not line.startswith(" ") or not numbers:
            problems.append(f"line {number} is neither a clause start nor an indented continuation")
        previous = line
    if numbers != list(range(1, clauses + 1)):
        problems.append(f"clauses numbered {numbers}")
    if blank_after_clause and lines[-1] != "":
        problems.append("the last clause is not followed by an empty line")
    return problems


class LicenceTexts(unittest.TestCase):
    def read(self, language):
        with open(os.path.join(FOLDER, TEXTS[language][0]), "rb") as f:
            return f.read()

    def test_line_count_and_longest_line(self):
        for language, (name, _, count, longest, _, _) in TEXTS.items():
            with self.subTest(name):
                lines = split_lines(self.read(language))
                self.assertEqual(len(lines), count)
                self.assertEqual(max(len(line) for line in lines), longest)

    def test_layout(self):
        for language, (name, _, _, _, blank_after_clause, _) in TEXTS.items():
            with self.subTest(name):
                self.assertEqual(layout_problems(split_lines(self.read(language)), blank_after_clause), [])

    def test_characters(self):
        for language, (name, _, _, _, _, charset) in TEXTS.items():
            with self.subTest(name):
                data = self.read(language)
                self.assertNotIn(b"\r", data)
                self.assertFalse(data.startswith(b"\xef\xbb\xbf"), "no byte order mark")
                data.decode("utf-8").encode(charset)  # raises on a character the dialog cannot show
        polish = self.read("pl").decode("utf-8")
        self.assertGreaterEqual(len(POLISH_LETTERS & set(polish)), 9, "written with Polish letters")

    def test_names_the_parties_and_the_product(self):
        for language in TEXTS:
            text = " ".join(split_lines(self.read(language)))
            for word in ("Vemar", "Tekon42", "KP1", "KP2", "KP3"):
                with self.subTest(language=language, word=word):
                    self.assertIn(word, text)

    def test_last_clause_makes_installing_an_acceptance(self):
        endings = {"pl": ("Zainstalowanie programu", "akceptuje"), "en": ("By installing", "accepts")}
        for language, words in endings.items():
            lines = split_lines(self.read(language))
            last = " ".join(" ".join(lines[next(i for i, l in enumerate(lines) if l.startswith("11) ")):]).split())
            for word in words:
                with self.subTest(language=language, word=word):
                    self.assertIn(word, last)

    def test_resource_script_embeds_both_texts_as_utf8_raw_data(self):
        with open(os.path.join(FOLDER, "licence.rc"), encoding="utf-8") as f:
            script = f.read()
        self.assertIn("#pragma code_page(65001)", script)
        for name, resource, *_ in TEXTS.values():
            with self.subTest(resource):
                self.assertRegex(script, rf'(?m)^{resource}\s+RCDATA\s+"{re.escape(name)}"\s*$')


class LayoutCheckCatchesFaults(unittest.TestCase):
    """Each fault that layout_problems exists to find, made in a good text, is found."""

    @staticmethod
    def good(blank_after_clause):
        lines = ["", " " * 21 + "TITLE", ""]
        for n in range(1, 12):
            lines += [f"{n}) clause {n}", " " * (len(str(n)) + 2) + "goes on"]
            if blank_after_clause:
                lines.append("")
        return lines

    def test_good_texts_pass(self):
        for blank in (True, False):
            self.assertEqual(layout_problems(self.good(blank), blank), [])

    def test_faults_are_found(self):
        def edit(blank, change):
            lines = self.good(blank)
            change(lines)
            return lines

        faults = {
            "title indented by 20": (True, lambda l: l.__setitem__(1, " " * 20 + "TITLE")),
            "title indented by 22": (False, lambda l: l.__setitem__(1, " " * 22 + "TITLE")),
            "first line not empty": (True, lambda l: l.__setitem__(0, "x")),
            "no empty line after the title": (False, lambda l: l.__setitem__(2, "   x")),
            "an empty line missing": (True, lambda l: l.__delitem__(5)),
            "two empty lines": (True, lambda l: l.insert(6, "")),
            "an empty line between clauses": (False, lambda l: l.insert(5, "")),
            "a clause missing": (False, lambda l: l.__delitem__(slice(5, 7))),
            "clauses out of order": (False, lambda l: l.__setitem__(5, "4) clause")),
            "twelve clauses": (False, lambda l: l.append("12) more")),
            "a trailing space": (True, lambda l: l.__setitem__(4, l[4] + " ")),
            "a tab": (False, lambda l: l.__setitem__(4, "\tgoes on")),
            "an unindented continuation": (True, lambda l: l.__setitem__(4, "goes on")),
            "no empty line at the end": (True, lambda l: l.pop()),
        }
        for what, (blank, change) in faults.items():
            with self.subTest(what):
                self.assertNotEqual(layout_problems(edit(blank, change), blank), [])

    def test_text_without_final_line_break_is_refused(self):
        with self.assertRaises(ValueError):
            split_lines(b"\n  TITLE\n\n1) a")
        self.assertEqual(split_lines(b"a\n\n"), ["a", ""])


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        FOLDER = sys.argv.pop(1)
    unittest.main()
