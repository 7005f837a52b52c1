#!/usr/bin/env python3
"""Fails on code that breaks one of the rules of docs/CONVENTIONS.md a script can check:

  sql        SQL text only in the store (src/store, src/formats) and the report-server
             connection (src/print/wtQN_model.*)
  app        no App() call below the windows (src/store, src/formats, src/controls,
             src/records)
  hooks      a window's hook is bound with bind(this, ...), never assigned bare
  rollback   no rollback by hand: mTransaction rolls back what did not commit
  quotes     a message quotes a name in plain double quotes ("..."), never in
             typographic ones
  qt-private only Qt's public means: no private slot or signal of Qt named
             ("_q_..."), no child of a Qt widget found by its object name

Each finding is printed as "rule: file:line: text"; the exit status is the number of
findings (0: all rules hold).
"""
import os
import re
import sys

SQL = re.compile(r'"[^"\n]*\b(select\s+.+\s+from|insert\s+(or\s+\w+\s+)?into|update\s+\w+\s+set|'
                 r'delete\s+from|create\s+(table|index)|drop\s+table|alter\s+table|attach\s+database|'
                 r'pragma\s+\w+)\b', re.IGNORECASE)
SQL_HOMES = ("src/store/", "src/formats/", "src/print/wtQN_model.")
APP = re.compile(r'\bApp\(\)')
APP_FREE = ("src/store/", "src/formats/", "src/controls/", "src/records/")
BARE_HOOK = re.compile(r'\bon_\w+\s*=(?!=)')
ROLLBACK = re.compile(r'\.\s*rollback\s*\(|->\s*rollback\s*\(')
ROLLBACK_HOME = ("src/store/mDatabase.",)
CURLY_QUOTES = re.compile(r'\\u201[cdCD]|[\u201c\u201d]')
QT_PRIVATE = re.compile(r'\b_q_\w+|findChild(ren)?\s*<[^>]*>\s*\(\s*(QStringLiteral|QLatin1String|QString|u?")')


def code_lines(text):
    """Yields (number, line) with // comments cut off."""
    for number, line in enumerate(text.splitlines(), 1):
        cut = line.find("//")
        yield number, (line if cut < 0 else line[:cut])


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    findings = []
    for base, _, names in os.walk(os.path.join(root, "src")):
        for name in sorted(names):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(base, name)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for number, line in code_lines(text):
                where = f"{rel}:{number}: {line.strip()}"
                if SQL.search(line) and not rel.startswith(SQL_HOMES):
                    findings.append("sql: " + where)
                if APP.search(line) and rel.startswith(APP_FREE):
                    findings.append("app: " + where)
                if BARE_HOOK.search(line):
                    findings.append("hooks: " + where)
                if ROLLBACK.search(line) and not rel.startswith(ROLLBACK_HOME):
                    findings.append("rollback: " + where)
                if CURLY_QUOTES.search(line):
                    findings.append("quotes: " + where)
                if QT_PRIVATE.search(line):
                    findings.append("qt-private: " + where)
    for f in findings:
        print(f)
    return min(len(findings), 125)


if __name__ == "__main__":
    sys.exit(main())
