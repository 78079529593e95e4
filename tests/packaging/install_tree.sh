#!/usr/bin/env bash
# `cmake --install` of the built tree into a private prefix: every file a desktop and `man` look for
# must be where they look, the desktop entry must pass desktop-file-validate and name a program and an
# icon that are installed, the icons must be PNGs of their sizes, the man pages must render without
# a warning, volmar-ftp's page must name every command and option its --help lists, and the manual
# (docs/manual) must be installed with every link and picture of its pages resolving to an installed file.
# Usage: install_tree.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "cmake --install failed: $(cat "$work/install.log")"

for f in bin/volmar-bivane bin/volmar-ftp share/volmar-bivane/demo/volmar-bivane-demo; do
    [ -f "$prefix/$f" ] && [ -x "$prefix/$f" ] || fail "$f is not installed as a program"
done
for f in share/applications/volmar-bivane.desktop share/man/man1/volmar-bivane.1 share/man/man1/volmar-ftp.1 \
    share/doc/volmar-bivane/README.md share/icons/hicolor/scalable/apps/volmar-bivane.svg \
    share/volmar-bivane/demo/pyftpd_server.py; do
    [ -s "$prefix/$f" ] || fail "$f is not installed"
done

# The installed programs run from the prefix (nothing points back into the build tree).
"$prefix/bin/volmar-ftp" --help >"$work/help.txt" || fail "the installed volmar-ftp --help failed"
head -n 1 "$work/help.txt" | grep -q '^Usage: volmar-ftp' || fail "unexpected --help: $(head -n 3 "$work/help.txt")"

# Icons: a PNG of each size, its width and height read from the IHDR chunk.
for size in 16 24 32 48 64 128 256; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/volmar-bivane.png"
    [ -f "$png" ] || fail "no ${size}x${size} icon"
    header=$(head -c 24 "$png" | od -An -tx1 | tr -d ' \n')
    [ "${header:0:16}" = 89504e470d0a1a0a ] || fail "the ${size}x${size} icon is not a PNG"
    width=$((16#${header:32:8}))
    height=$((16#${header:40:8}))
    [ "$width" -eq "$size" ] && [ "$height" -eq "$size" ] || fail "the ${size}x${size} icon is ${width}x${height}"
done

# The desktop entry: valid (hints aside), and what it names is installed.
desktop=$prefix/share/applications/volmar-bivane.desktop
desktop-file-validate "$desktop" >"$work/validate.txt" 2>&1 || fail "desktop-file-validate: $(cat "$work/validate.txt")"
! grep -E ': (error|warning):' "$work/validate.txt" || fail "desktop-file-validate complains"
entry() { sed -n "s/^$1=//p" "$desktop" | head -n 1; }
exec_line=$(entry Exec)
[ -x "$prefix/bin/${exec_line%% *}" ] || fail "Exec=$exec_line is not an installed program"
icon=$(entry Icon)
[ -f "$prefix/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "Icon=$icon is not an installed icon"
grep -q '^Name\[zh_TW\]=' "$desktop" && grep -q '^Comment\[zh_TW\]=' "$desktop" || fail "no Chinese name or comment"

# The man pages: no warning from groff, and man finds the name and the sections.
for page in volmar-bivane volmar-ftp; do
    file=$prefix/share/man/man1/$page.1
    groff -man -Tutf8 -ww -z "$file" 2>"$work/groff.txt" || fail "groff failed on $page.1"
    [ ! -s "$work/groff.txt" ] || fail "groff warns about $page.1: $(cat "$work/groff.txt")"
    MANWIDTH=80 man -l "$file" >"$work/$page.txt" 2>"$work/man.txt" || fail "man -l $page.1: $(cat "$work/man.txt")"
    for section in NAME SYNOPSIS DESCRIPTION FILES ENVIRONMENT 'EXIT STATUS'; do
        grep -qx "$section" "$work/$page.txt" || fail "$page.1 has no $section section"
    done
    grep -q "^       $page - " "$work/$page.txt" || fail "$page.1 does not name $page"
done
MANPATH="$prefix/share/man" man -w volmar-ftp | grep -qx "$prefix/share/man/man1/volmar-ftp.1" ||
    fail "man does not find volmar-ftp under the prefix"

# Every command and option that volmar-ftp --help lists is in its page.
sed -n '/^Commands:/,/^URL/s/^  \([a-z]\+\) .*/\1/p' "$work/help.txt" >"$work/commands"
grep -o -- '--[a-z][a-z-]*' "$work/help.txt" | sort -u >"$work/options"
[ "$(wc -l <"$work/commands")" -ge 5 ] && [ "$(wc -l <"$work/options")" -ge 5 ] ||
    fail "could not read the commands and options from --help: $(cat "$work/help.txt")"
# The page as man shows it, with hyphenation at line ends undone.
MANWIDTH=1000 man -l "$prefix/share/man/man1/volmar-ftp.1" 2>/dev/null >"$work/volmar-ftp.wide"
while read -r command; do
    grep -Eq "^       $command( |$)" "$work/volmar-ftp.wide" || fail "volmar-ftp.1 does not describe the command $command"
done <"$work/commands"
while read -r option; do
    grep -Eq -- "^       $option([ =,]|$)|^       -[a-z], $option( |$)" "$work/volmar-ftp.wide" ||
        fail "volmar-ftp.1 does not describe the option $option"
done <"$work/options"
# The manual: both languages, and every link and picture of each page a file that is installed (an
# anchor after '#' an id of its page); nothing from the network.
manual=$prefix/share/doc/volmar-bivane/manual
for lang in zh_TW en; do
    [ -s "$manual/$lang/index.html" ] || fail "the manual's $lang/index.html is not installed"
done
[ -s "$manual/manual.css" ] || fail "the manual's style sheet is not installed"
find "$manual" -name '*.html' | sort >"$work/pages"
[ "$(wc -l <"$work/pages")" -ge 2 ] || fail "the manual has no pages"
[ "$(wc -l <"$work/pages")" -le 500 ] || fail "the manual has more pages than this check expects"
links=0
while read -r page; do
    dir=$(dirname "$page")
    grep -q '<meta charset="utf-8">' "$page" || fail "${page#"$manual"/} does not say it is UTF-8"
    ! grep -qi '<script' "$page" || fail "${page#"$manual"/} has a script"
    grep -oE '(href|src)="[^"]*"' "$page" | sed -E 's/^(href|src)="//; s/"$//' >"$work/links" || true
    while read -r link; do
        links=$((links + 1))
        case $link in
        http:* | https:* | //* | ftp:* | file:* | /*) fail "${page#"$manual"/} links outside the manual: $link" ;;
        mailto:*) continue ;;
        esac
        target=${link%%#*}
        anchor=
        [ "$target" = "$link" ] || anchor=${link#*#}
        if [ -z "$target" ]; then file=$page; else file=$dir/$target; fi
        [ -f "$file" ] || fail "${page#"$manual"/} links to $link, which is not installed"
        if [ -n "$anchor" ]; then
            grep -q "id=\"$anchor\"" "$file" || fail "${page#"$manual"/} links to $link: no such anchor"
        fi
    done <"$work/links"
done <"$work/pages"
[ "$links" -ge 10 ] || fail "the manual's pages have only $links links"

echo "ok: installed into $prefix, desktop entry valid, icons, man pages and manual in place"
