#!/usr/bin/python3
"""The English texts mark their mnemonics as English programs do, with "&" before a letter of the
text itself ("&To:"). The Chinese source texts add the letter in brackets after the words
("到(&B)："); a translation that keeps that form ("To (&B):") shows a letter the words do not
have. Every text with a mnemonic in Chinese keeps exactly one in English, so that its key still
works.
Usage: check_mnemonics.py TS_FILE"""
import re
import sys
import xml.etree.ElementTree as ET

# "&&" is a literal ampersand; "&" before anything else marks the mnemonic.
MNEMONIC = re.compile(r"&(?!&)(.)")
# A letter in brackets, with or without "&": "(&B)", " (B)" before the end, a colon or an ellipsis
# (and a tab with the shortcut). "file(s)" and "(PASV)" are words, not mnemonics.
BRACKETED = re.compile(r"\(&[^&]\)|\s\([A-Z0-9]\)\s*(:|：|\.\.\.|…)?(\t.*)?$")


def mnemonics(text):
    return MNEMONIC.findall(text.replace("&&", ""))


def main(path):
    faults = []
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source") or ""
            translation = message.findtext("translation") or ""
            if not translation:
                continue
            if BRACKETED.search(translation):
                faults.append("%s: %r has its mnemonic in brackets" % (name, translation))
            elif mnemonics(source) and len(mnemonics(translation)) != 1:
                faults.append("%s: %r (for %r) needs one mnemonic, has %d"
                              % (name, translation, source, len(mnemonics(translation))))
    if faults:
        print("English texts whose mnemonics are not written the English way (\"&To:\"):")
        print("\n".join(faults))
        return 1
    print("ok: every English mnemonic is a letter of its own text")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
