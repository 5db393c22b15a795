/*
 * Builds the fixed header and footer lines and the row of one caller in two forms, plain ASCII and
 * ANSI colour. The fields are filled once from a record, and either append function then sets them
 * into its own fixed text. Header, rows and footer line up because each adds up to the same inner
 * width, partly through constants and partly through literals typed out by hand. The colour lines
 * also hand terminal state on to one another, from the top line's bold yellow to the footer's
 * reset, so they have to be sent in order.
 */
#include "rules/bulletin_lines.h"

#include <algorithm>
#include <charconv>

#include "rules/text_builder.h"

namespace talvo {

namespace {

// Each piece is its own constant so that no hex escape runs into the text after it.
constexpr const char* kEsc = "\x1b";

// Code page 437 box characters.
constexpr char kTopLeft = '\xC9';
constexpr char kDoubleHorizontal = '\xCD';
constexpr char kTopRight = '\xBB';
constexpr char kDoubleVertical = '\xBA';
constexpr char kSeparatorLeft = '\xCC';
constexpr char kSeparatorJoint = '\xD1';
constexpr char kSeparatorRight = '\xB9';
constexpr char kColumnDivider = '\xB3';
constexpr char kBottomLeft = '\xD3';
constexpr char kSingleHorizontal = '\xC4';
constexpr char kBottomJoint = '\xC1';
constexpr char kBottomRight = '\xBD';

constexpr std::size_t kNameColumn = 29;
constexpr std::size_t kCountColumn = 14;
// 29 + 1 + 14 + 1 + 14 = 59, the ones being the dividers. The header texts and the rows spell
// these widths out as literals, so a change here alone would put the rules out of line with them.
constexpr std::size_t kInnerWidth = kNameColumn + 1 + kCountColumn + 1 + kCountColumn;
// With its leading space the name field is 27 bytes; both rows put two more spaces before it,
// which fills the 29 columns.
constexpr std::size_t kShownNameBytes = 26;
constexpr std::size_t kCountWidth = 5;

std::string sgr(const char* parameters) { return std::string(kEsc) + "[" + parameters + "m"; }
std::string forward(int columns) { return std::string(kEsc) + "[" + std::to_string(columns) + "C"; }

const std::string kPlainMargin(10, ' ');

std::string plainFramed(const std::string& inner) { return kPlainMargin + "|" + inner + "|"; }

std::string plainStars() { return plainFramed(std::string(kInnerWidth, '*')); }

// Every colour line after the first: red background, then the left margin skipped.
std::string colourLineStart() { return sgr("41") + forward(9); }

// A line of text inside the double edges: blue on black, the edges yellow on red.
std::string colourText(const std::string& leading, const std::string& text,
                       const std::string& trailing) {
  // The left edge takes its yellow from the line before, because colourLineStart() sets only the
  // background. That is why the text's blue is followed by 33 again before the line ends.
  return colourLineStart() + kDoubleVertical + leading + sgr("34;40") + text + trailing +
         sgr("33;41") + kDoubleVertical + sgr("40");
}

// The text must be padded to 53 bytes: 6 columns skipped + 53 = 59. A shorter one would pull the
// right edge to the left.
std::string colourParagraphLine(const std::string& textWithTrailingSpaces) {
  return colourText(forward(6), textWithTrailingSpaces, "");
}

std::string colourSeparator() {
  return colourLineStart() + kSeparatorLeft + std::string(kNameColumn, kDoubleHorizontal) +
         kSeparatorJoint + std::string(kCountColumn, kDoubleHorizontal) + kSeparatorJoint +
         std::string(kCountColumn, kDoubleHorizontal) + kSeparatorRight + sgr("40");
}

std::string colourColumnHeads() {
  // The name column is 9 + 4 + 16 = 29 and each count column 3 + 11 = 14, skipped columns
  // included.
  return colourLineStart() + kDoubleVertical + forward(9) + sgr("34;40") + "Name" + forward(16) +
         sgr("33") + kColumnDivider + "   " + sgr("34") + "Uploads    " + sgr("33") +
         kColumnDivider + "   " + sgr("34") + "Downloads  " + sgr("33;41") + kDoubleVertical +
         sgr("40");
}

// The parameter is unsigned so that bytes from 0x80 up are not taken for negative numbers below
// 0x20 where char is signed.
bool isControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace

BulletinHeader plainBulletinHeader() {
  // The array has ten elements; with a line left out this would still compile and end in an empty
  // string.
  return {
      plainStars(),
      "          |                       TALVO BULLETIN                      |",
      "          |      THIS IS A LIST OF USERS THAT HAVE TEMPORARILY        |",
      "          |      LOST DOWNLOAD PRIVILEGES BECAUSE OF EXCESSIVE        |",
      "          |      DOWNLOADING.  THEIR NAMES WILL REMAIN ON THIS        |",
      "          |      LIST UNTIL THEIR UPLOAD/DOWNLOAD  RATIOS FALL        |",
      "          |      WITHIN THE GUIDELINES OF THIS BOARD.                 |",
      plainStars(),
      "          |         Name                |   Uploads    |   Downloads  |",
      plainStars(),
  };
}

BulletinHeader colourBulletinHeader() {
  // The 0 drops attributes left from earlier output; the bold set here lasts until the footer, as
  // no line between sends another 0.
  std::string top = forward(9) + sgr("0;1;33;41") + kTopLeft +
                    std::string(kInnerWidth, kDoubleHorizontal) + kTopRight + sgr("40");
  return {
      top,
      colourText(forward(23), "TALVO BULLETIN", forward(22)),
      colourParagraphLine("THIS IS A LIST OF USERS THAT HAVE TEMPORARILY        "),
      colourParagraphLine("LOST DOWNLOAD PRIVILEGES BECAUSE OF EXCESSIVE        "),
      colourParagraphLine("DOWNLOADING.  THEIR NAMES WILL REMAIN ON THIS        "),
      colourParagraphLine("LIST UNTIL THEIR UPLOAD/DOWNLOAD  RATIOS FALL        "),
      colourParagraphLine("WITHIN THE GUIDELINES OF THIS BOARD.                 "),
      colourSeparator(),
      colourColumnHeads(),
      colourSeparator(),
  };
}

std::string plainBulletinFooter() {
  return plainFramed(std::string(kNameColumn, '*') + "|" + std::string(kCountColumn, '*') + "|" +
                     std::string(kCountColumn, '*'));
}

std::string colourBulletinFooter() {
  return colourLineStart() + kBottomLeft + std::string(kNameColumn, kSingleHorizontal) +
         kBottomJoint + std::string(kCountColumn, kSingleHorizontal) + kBottomJoint +
         std::string(kCountColumn, kSingleHorizontal) + kBottomRight + sgr("0");
}

void fillNameField(std::string& field, const FixedText<31>& userName) {
  field.assign(1, ' ');
  // The loop does not stop at a NUL: it becomes a space like other control bytes, so the field is
  // 27 bytes for short names too.
  for (std::size_t i = 0; i < kShownNameBytes; ++i) {
    unsigned char byte = static_cast<unsigned char>(userName[i]);
    field += isControlByte(byte) ? ' ' : userName[i];
  }
}

void fillCountField(std::string& field, std::int32_t count) {
  char digits[12];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, count);
  // 42 gives "   42", 123456 gives "12345" and -123456 gives "-1234". The cap also keeps the
  // subtraction below from wrapping around.
  const std::size_t length = std::min(std::size_t(end - digits), kCountWidth);
  field.assign(kCountWidth - length, ' ');
  field.append(digits, length);
}

void fillBulletinRowFields(BulletinRowFields& fields, const UserRecord& record,
                           const RatioConfig& config) {
  bool files = foldedBasis(config) == 'F';
  fillNameField(fields.name, record.userName);
  fillCountField(fields.uploads, files ? record.filesUploaded : record.kbUploaded);
  fillCountField(fields.downloads, files ? record.filesDownloaded : record.kbDownloaded);
}

// Room for a row: its fixed text (at most 100 bytes in colour) and its fields.
std::size_t rowRoom(const BulletinRowFields& fields) {
  // The fixed text is 34 bytes in the plain row and 66 in the colour row; with fields of 27, 5 and
  // 5 bytes the room is 137.
  return 100 + fields.name.size() + fields.uploads.size() + fields.downloads.size();
}

void appendPlainBulletinRow(std::string& out, const BulletinRowFields& fields) {
  TextBuilder b(out, rowRoom(fields));
  b.put("          |  ").put(std::string_view(fields.name)).put("|    ");
  b.put(std::string_view(fields.uploads)).put("     |      ");
  b.put(std::string_view(fields.downloads)).put("   |");
}

// The row's colour sequences spelt out, as colourLineStart() and sgr() make them.
void appendColourBulletinRow(std::string& out, const BulletinRowFields& fields) {
  TextBuilder b(out, rowRoom(fields));
  b.put("\x1b[41m\x1b[9C").put(kDoubleVertical).put("\x1b[40m \x1b[34;40m ");
  b.put(std::string_view(fields.name)).put("\x1b[33m").put(kColumnDivider).put("    ");
  // Colour sequences take bytes but no columns, so the uploads column is 4 + 5 + 2 + 3 = 14.
  b.put(std::string_view(fields.uploads)).put("  \x1b[33m   ").put(kColumnDivider).put("      ");
  b.put(std::string_view(fields.downloads)).put("   \x1b[41m").put(kDoubleVertical).put("\x1b[40m");
}

}  // namespace talvo
