#!/usr/bin/env python3
"""Writes the program's manual page (section 6) from what its --help prints, so the two never
disagree: the usage line becomes the synopsis, the first paragraph the description, each
"  --option ARG   text" row (with its indented continuation lines) an entry of OPTIONS, and the
text after the options its own section.

    help_to_man.py PROGRAM VERSION OUT
"""
import re
import subprocess
import sys


def roff(text):
    """Text safe in a roff line: backslashes and minus signs escaped, no leading dot or quote."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text[:1] in (".", "'") else text


def main():
    program, version, out = sys.argv[1:4]
    help_text = subprocess.run([program, "--help"], check=True, capture_output=True, text=True,
                               env={"SDL_AUDIODRIVER": "dummy"}).stdout
    lines = help_text.rstrip("\n").split("\n")
    usage = lines[0]
    if not usage.startswith("Usage: "):
        sys.exit(f"help_to_man: --help does not start with a usage line: {usage!r}")
    try:
        options_at = lines.index("Options:")
    except ValueError:
        sys.exit("help_to_man: --help has no 'Options:' section")
    description = " ".join(l.strip() for l in lines[1:options_at] if l.strip())

    options = []  # [flag, [text lines]]
    rest_at = len(lines)
    for i in range(options_at + 1, len(lines)):
        line = lines[i]
        row = re.match(r"^  (-\S+(?: [^\s-]\S*)?)\s{2,}(.*)$", line)
        if row:
            options.append([row.group(1), [row.group(2)]])
        elif line.startswith("   ") and options:
            options[-1][1].append(line.strip())
        elif not line.strip():
            rest_at = i + 1
            break
        else:
            sys.exit(f"help_to_man: cannot read option line {line!r}")
    rest = lines[rest_at:]

    name, summary = "quiverfall", description.rstrip(".")
    page = [
        f'.TH QUIVERFALL 6 "" "quiverfall {version}" "Games"',
        ".SH NAME",
        f"{name} \\- {roff(summary[0].lower() + summary[1:])}",
        ".SH SYNOPSIS",
        ".B " + roff(usage[len("Usage: "):].split()[0]),
        roff(" ".join(usage[len("Usage: "):].split()[1:])),
        ".SH DESCRIPTION",
        roff(description),
        ".SH OPTIONS",
    ]
    for flag, text in options:
        flag_name, _, arg = flag.partition(" ")
        page += [".TP", f".B {roff(flag_name)}" + (f" \\fI{roff(arg)}\\fR" if arg else "")]
        page += [roff(t) for t in text]
    if rest:
        page += [".SH NOTES"]
        for line in rest:
            if not line.strip():
                page.append(".PP")
            elif line.startswith("  "):
                page += [".RS", ".nf", roff(line.strip()), ".fi", ".RE"]
            else:
                page.append(roff(line))
    with open(out, "w") as f:
        f.write("\n".join(page) + "\n")


if __name__ == "__main__":
    main()
