"""Writes the module-definition file of a Windows DLL's exports, read from the DLL itself: every
name its export table lists, those that point outside its executable sections marked DATA, so
that an import library made from it (dlltool) links data through its import address only.
Usage: pe_exports.py DLL OUT.def"""
import struct
import sys
from pathlib import Path


def exports(image):
    """(name, is_data) for each named export of the PE image `image` (bytes)."""
    (pe,) = struct.unpack_from("<I", image, 0x3C)
    if image[pe:pe + 4] != b"PE\0\0":
        raise SystemExit("not a PE image")
    _, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", image, pe + 4)
    optional = pe + 24
    if struct.unpack_from("<H", image, optional)[0] != 0x20B:
        raise SystemExit("not a 64-bit image")
    export_rva, _ = struct.unpack_from("<II", image, optional + 112)
    table = []
    for i in range(sections):
        _, vsize, rva, raw_size, raw, _, _, _, _, flags = struct.unpack_from(
            "<8sIIIIIIHHI", image, optional + optional_size + 40 * i)
        table.append((rva, max(vsize, raw_size), raw, flags))

    def section(address):
        for rva, size, raw, flags in table:
            if rva <= address < rva + size:
                return rva, raw, flags
        raise SystemExit(f"address {address:#x} is in no section")

    def offset(address):
        rva, raw, _ = section(address)
        return address - rva + raw

    def text(address):
        start = offset(address)
        return image[start:image.index(b"\0", start)].decode("ascii")

    directory = offset(export_rva)
    _, _, _, _, _, _, _, count, functions, names, ordinals = struct.unpack_from("<IIHHIIIIIII", image, directory)
    result = []
    for i in range(count):
        (name_rva,) = struct.unpack_from("<I", image, offset(names) + 4 * i)
        (ordinal,) = struct.unpack_from("<H", image, offset(ordinals) + 2 * i)
        (target,) = struct.unpack_from("<I", image, offset(functions) + 4 * ordinal)
        executable = bool(section(target)[2] & 0x20000000)
        result.append((text(name_rva), not executable))
    return result


def main():
    dll, out = Path(sys.argv[1]), Path(sys.argv[2])
    lines = [f"LIBRARY {dll.name}", "EXPORTS"]
    lines += [f"    {name}{' DATA' if data else ''}" for name, data in exports(dll.read_bytes())]
    out.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
