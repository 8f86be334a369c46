# Sourced by the scripts that build from Debian's patched sources; needs $sources (the folder
# holding the Debian source files the pins name) and $work (the scratch folder).
# unpack PACKAGE: the Debian source package's upstream tarball and Debian's patches, applied in
# the order of their series, into $work/PACKAGE; prints that folder.
unpack() {
  local package=$1 folder=$work/$1 orig debian
  orig=$(ls "$sources/${package}"_*.orig.tar.*)
  debian=$(ls "$sources/${package}"_*.debian.tar.*)
  mkdir "$folder"
  tar xf "$orig" -C "$folder" --strip-components=1
  tar xf "$debian" -C "$folder"
  if [ -f "$folder/debian/patches/series" ]; then
    local patch
    for patch in $(sed -e 's/#.*//' "$folder/debian/patches/series"); do
      patch -d "$folder" -p1 -s --no-backup-if-mismatch -i "debian/patches/$patch"
    done
  fi
  echo "$folder"
}
