/*
 * Gathers a writer's text in memory with DOS line ends, and opens files by name for writers and
 * readers.
 */
#include "platform/text_file.h"

namespace talvo {

// Placeholder until the file layer lands.
TextFileWriter::TextFileWriter(DosFiles& files, std::string name)
    : files_(files), name_(std::move(name)) {}
TextFileWriter::~TextFileWriter() = default;
// An open error is returned as a number, not thrown.
int TextFileWriter::createAnew() { return files_.open(name_, OpenMode::kCreateAnew, handle_); }
bool TextFileWriter::isOpen() const { return open_; }
void TextFileWriter::write(std::string_view bytes) { buffer_ += bytes; }
void TextFileWriter::writeLine(std::string_view bytes) { write(bytes); write("\r\n"); }
void TextFileWriter::close() {}
void TextFileWriter::flushBuffer() {}

TextFileReader::TextFileReader(DosFiles& files, std::string name)
    : files_(files), name_(std::move(name)) {}
TextFileReader::~TextFileReader() = default;
int TextFileReader::open() { return files_.open(name_, OpenMode::kReadExisting, handle_); }
// No value means no further line, so a reading loop stops here.
std::optional<std::string> TextFileReader::readLine(std::size_t) { return std::nullopt; }
void TextFileReader::close() {}
// -1 lies outside 0 to 255 and cannot be mistaken for a byte.
int TextFileReader::nextByte() { return -1; }

}  // namespace talvo
