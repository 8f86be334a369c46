// The telling values of the metadata of JPEG and JPEG 2000 images: who made the photo, with
// what, when and where, as a clearing would remove them (EXIF, GPS, IPTC, comments, XMP).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plain {

// One telling value of an image's metadata.
struct ImageTag {
  std::string label;  // one of the labels below
  // UTF-8 text (invalid UTF-8 bytes replaced by U+FFFD), trimmed of trailing NULs and spaces;
  // for "XMP" the packet's bytes as found (not decoded, not trimmed), for a hardened XML reader.
  std::string value;
  friend bool operator==(const ImageTag&, const ImageTag&) = default;
};

// The bounds of the work on hostile bytes.
// IFDs read from one TIFF structure: the chain from IFD0 and the Exif and GPS IFDs it names,
// each offset at most once (a chain that loops ends at the first offset seen again).
inline constexpr size_t kMostIfds = 8;
// Entries read from one IFD; those after go unread.
inline constexpr size_t kMostIfdEntries = 1000;
// Bytes of UTF-8 of one text value; a longer one is cut at a character's boundary.
inline constexpr size_t kMostValueBytes = 4096;
// Bytes of one XMP packet; a longer one is cut (an XML reader then refuses it).
inline constexpr size_t kMostPacketBytes = size_t{1} << 20;
// Tags returned for one image (or one TIFF structure); the rest go unread.
inline constexpr size_t kMostTags = 200;
// Text values of TIFF entries decoded for one image, empty ones too: entries may all name the
// same bytes, so this bounds that work where the input's size does not; the rest go unread.
inline constexpr size_t kMostTiffValues = 1000;

// Labels, and what they come from. EXIF (TIFF tags): "make" (0x010F), "model" (0x0110),
// "software" (0x0131), "artist" (0x013B), "copyright" (0x8298), "date" (0x0132),
// "date taken" (0x9003), "owner" (0xA430), "serial number" (0xA431), "lens" (0xA434),
// "lens serial number" (0xA435), "image description" (0x010E), "user comment" (0x9286),
// "host computer" (0x013C), "unique id" (0xA420), "XP author" (0x9C9D); from the GPS IFD:
// "GPS position" ("LAT, LON" in decimal degrees with 6 decimals, negative south and west:
// "48.858400, -2.294500"), "GPS altitude" (metres with one decimal, negative below sea level:
// "35.5 m", "-12.0 m") and "GPS date" (0x001D as written, "2024:05:01"). IPTC (record 2):
// "object name" (5), "keywords" (25, one tag each), "date created" (55), "by-line" (80),
// "by-line title" (85), "city" (90), "sub-location" (92), "province" (95), "country" (101),
// "credit" (110), "source" (115), "copyright notice" (116), "caption" (120), "writer" (122).
// Others: "comment" (a JPEG or JPEG 2000 comment segment), "XMP" (a packet).
//
// Each function returns the values in the order they are found, without a value that is empty
// and without repeating an equal label and value; an image, or a part of one, that cannot be
// read gives what was read before the fault, never an error.

// The telling values of a JPEG image's metadata: EXIF (APP1 "Exif\0\0"), IPTC inside
// Photoshop's APP13 ("Photoshop 3.0\0", 8BIM resource 0x0404, whose resource blocks may go on
// over several APP13 segments: read after every other segment, so last), COM segments (their
// bytes as UTF-8), and XMP packets (APP1 "http://ns.adobe.com/xap/1.0/\0"; the extended XMP's
// pieces are not read). Reads only the segments before the first frame header, as
// strip_jpeg_metadata does.
std::vector<ImageTag> jpeg_tags(std::string_view jpeg);

// The same for JPEG 2000 (a JP2 file or a raw codestream): the codestream's COM segments that
// hold Latin-1 text (Rcom 1; binary ones are skipped), in its main header and in its tile-parts'
// headers, as "comment"; the file's top-level "xml " boxes and XMP "uuid" boxes (UUID
// BE7ACFCB97A942E89C71999491E3AFAC) as "XMP".
std::vector<ImageTag> jpeg2000_tags(std::string_view jp2);

// The telling values of a TIFF structure (the body of an EXIF segment after "Exif\0\0", in
// either byte order): IFD0 and the IFDs chained after it, the Exif IFD (0x8769) and the GPS IFD
// (0x8825). Text tags are read from any one-byte type (ASCII, BYTE, UNDEFINED) up to their first
// NUL, as UTF-8; "user comment" after its 8-byte character code, as UTF-16 in the structure's
// byte order (or its byte-order mark's) when that code is "UNICODE\0", as UTF-8 otherwise;
// "XP author" as UTF-16LE. A GPS coordinate needs its rationals (degrees, and minutes and
// seconds when the count gives them) all with a nonzero denominator, and its reference
// ("S", "W") to be negative; the position is given when both coordinates are.
std::vector<ImageTag> exif_tags(std::string_view tiff);

}  // namespace plain
