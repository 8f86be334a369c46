#!/bin/sh
# Makes the unpacked pdf-docinfo folder available to you alone, without root: the command
# pdf-docinfo in ~/.local/bin, a launcher to drop PDF files on (a desktop entry that opens the
# dialogue in a terminal) and the manual page, in English and Japanese, in ~/.local/share. The
# folder stays where it is;
# move it and run this again. "install.sh --uninstall" removes exactly what this made.
set -eu
here=$(cd "$(dirname "$0")" && pwd -P)
bin=$HOME/.local/bin
data=${XDG_DATA_HOME:-$HOME/.local/share}
command=$bin/pdf-docinfo
entry=$data/applications/pdf-docinfo.desktop
page=$data/man/man1/pdf-docinfo.1
page_ja=$data/man/ja/man1/pdf-docinfo.1
marker="X-pdf-docinfo-folder=$here"

if [ "${1:-}" = "--uninstall" ]; then
  # Only links into this folder and the launcher made for it.
  for pair in "$command:pdf-docinfo" "$page:pdf-docinfo.1" "$page_ja:pdf-docinfo.ja.1"; do
    link=${pair%:*}
    if [ -L "$link" ] && [ "$(readlink "$link")" = "$here/${pair##*:}" ]; then
      rm "$link"
      echo "removed $link"
    fi
  done
  if [ -f "$entry" ] && grep -qxF "$marker" "$entry"; then
    rm "$entry"
    echo "removed $entry"
  fi
  exit 0
fi
if [ "$#" -gt 0 ]; then
  echo "usage: $0 [--uninstall]" >&2
  exit 2
fi

mkdir -p "$bin" "$(dirname "$entry")" "$(dirname "$page")" "$(dirname "$page_ja")"
ln -sfn "$here/pdf-docinfo" "$command"
ln -sfn "$here/pdf-docinfo.1" "$page"
ln -sfn "$here/pdf-docinfo.ja.1" "$page_ja"
# The launcher runs this folder's tool by its full path (a desktop session's PATH may lack
# ~/.local/bin), quoted as desktop entries quote.
quoted=$(printf '%s' "$here/pdf-docinfo" | sed 's/[\\"`$]/\\\\&/g')
sed "s|^Exec=pdf-docinfo |Exec=\"$(printf '%s' "$quoted" | sed 's/[|&\\]/\\&/g')\" |" "$here/pdf-docinfo.desktop" > "$entry.new"
echo "$marker" >> "$entry.new"
mv "$entry.new" "$entry"
echo "pdf-docinfo: $command"
echo "launcher:    $entry"
echo "manual page: $page"
echo "             $page_ja"
case ":$PATH:" in
  *":$bin:"*) ;;
  *) echo "note: $bin is not on your PATH" ;;
esac
