/*
 * Turns what a run did into lines of text and back: a kind word, the run's time, key=value fields
 * and, in some kinds, a name that takes the rest of the line. Bytes that would break this layout
 * are percent-encoded. On reading, fieldsOf splits a line, isAsWritten checks its form, and
 * JournalRunReader builds one run, holding back the latest changes because a later NOTMADE or
 * MOVED line may still drop or alter them. The time ties a run's lines together and serves as its
 * identity. finish must follow the last line, or the held changes do not reach the sink.
 */
#include "common/journal.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <map>
#include <utility>

namespace talvo {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// A byte passes unchanged when it is printable ASCII other than '%'. A space passes only with
// keepSpaces, since elsewhere it ends a field: "10% A" becomes "10%25%20A", or "10%25 A" with
// keepSpaces.
void appendEncoded(std::string& out, std::string_view bytes, bool keepSpaces) {
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte > 0x20 || (keepSpaces && byte == 0x20)) && byte < 0x7F && c != '%';
    if (plain) {
      out += c;
    } else {
      // The high four bits come first, so byte 0x1A gives "%1A".
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
}

template <typename Number>
void appendNumber(std::string& out, Number value) {
  char digits[24];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

std::string encoded(std::string_view bytes) {
  std::string out;
  appendEncoded(out, bytes, false);
  return out;
}

// A level byte may have any value, so it is encoded too: 'X' stays X, 0 becomes %00 and a space
// %20.
std::string encodedByte(std::uint8_t byte) { return encoded(std::string(1, char(byte))); }

// Spaces can stay because the name is the last field and fieldsOf takes it to the end of the line.
std::string encodedName(std::string_view name) {
  std::string out;
  appendEncoded(out, name, true);
  return out;
}

// Gives -1 for a character that is no hex digit. Small letters are accepted, although the writers
// here use capitals.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes appendEncoded and gives nothing when a '%' lacks its two hex digits. Characters outside
// an escape are copied unchecked; control bytes are left to holdsOnlyWrittenBytes.
std::optional<std::string> decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie within the text: in "A%2" i is 1, and 1 + 2 reaches the size of 3, so
    // the value is refused before text[3] is read.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += char(high * 16 + low);
    i += 2;
  }
  return out;
}

// A value written encoded (a limit "10%" is "10%25"), back as it was given.
std::string decodedValue(std::string_view text) {
  return decoded(text).value_or(std::string(text));
}

// Exactly one byte must come out: "%20" gives 0x20, while "" and "AB" give nothing.
std::optional<std::uint8_t> decodedByte(std::string_view text) {
  std::optional<std::string> bytes = decoded(text);
  if (!bytes || bytes->size() != 1) return std::nullopt;
  return std::uint8_t((*bytes)[0]);
}

// The whole text must be the number. from_chars stops at the first character that does not fit, so
// "12x" fails the end test, while an empty or overflowing value sets the error. An unsigned Number
// also refuses a minus sign.
template <typename Number>
std::optional<Number> numberOf(std::string_view text) {
  Number value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "UP/DOWN"
bool pairOf(std::string_view text, std::int32_t& up, std::int32_t& down) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return false;
  auto first = numberOf<std::int32_t>(text.substr(0, slash));
  auto second = numberOf<std::int32_t>(text.substr(slash + 1));
  if (!first || !second) return false;
  // Set only once both halves have parsed, so a refused pair leaves the caller's values as they
  // were.
  up = *first;
  down = *second;
  return true;
}

const char* kindName(JournalRunKind kind) {
  switch (kind) {
    case JournalRunKind::kAutomatic:
      return "AUTOMATIC";
    case JournalRunKind::kQuick:
      return "QUICK";
    case JournalRunKind::kUndo:
      return "UNDO";
  }
  return "?";
}

// Compares with kindName so that reading and writing share one spelling. A kind added to the enum
// must also join this list to be read back.
std::optional<JournalRunKind> kindOf(std::string_view name) {
  for (JournalRunKind kind :
       {JournalRunKind::kAutomatic, JournalRunKind::kQuick, JournalRunKind::kUndo})
    if (name == kindName(kind)) return kind;
  return std::nullopt;
}

// One line taken apart: its word, its run's time, its key=value fields and its name.
struct Fields {
  // These are views into the line that was split, so the line must outlive them; runOf, changeOf
  // and their like copy what they keep.
  std::string_view word, time;
  std::vector<std::string_view> words;  // what is neither key=value nor the name
  std::map<std::string_view, std::string_view> values;
  std::optional<std::string_view> name;
  std::optional<std::string_view> value(std::string_view key) const {
    auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return found->second;
  }
};

// The first two words are taken by position, whatever they hold. "RUN T QUICK ratio=5" gives word
// RUN, time T, words {QUICK} and the value 5 under ratio. When a key comes twice the later value
// wins, and empty words after the time are dropped.
Fields fieldsOf(std::string_view line) {
  Fields fields;
  std::size_t at = 0;
  // at may equal the size, where substr gives an empty view; the step past the last word makes it
  // size + 1 and ends the loop.
  for (int index = 0; at <= line.size(); ++index) {
    // Tested before the search for a space, which would cut a name such as "CALLER 7" in two.
    if (index >= 2 && line.substr(at).starts_with("name=")) {
      fields.name = line.substr(at + 5);  // the rest of the line, spaces and all
      break;
    }
    const std::size_t end = std::min(line.find(' ', at), line.size());
    const std::string_view word = line.substr(at, end - at);
    at = end + 1;
    if (index == 0) {
      fields.word = word;
    } else if (index == 1) {
      fields.time = word;
    } else if (const std::size_t equals = word.find('='); equals != std::string_view::npos) {
      fields.values[word.substr(0, equals)] = word.substr(equals + 1);
    } else if (!word.empty()) {
      fields.words.push_back(word);
    }
  }
  return fields;
}

// Needs a known kind as its first bare word. A setting whose key is missing keeps the value a new
// JournalRun starts with.
std::optional<JournalRun> runOf(const Fields& f) {
  if (f.words.empty()) return std::nullopt;
  std::optional<JournalRunKind> kind = kindOf(f.words[0]);
  if (!kind) return std::nullopt;
  JournalRun run;
  run.time = std::string(f.time);
  run.kind = *kind;
  RatioConfig& s = run.settings;
  auto byte = [&](std::string_view key, std::uint8_t& into) {
    if (auto v = f.value(key))
      if (auto b = decodedByte(*v)) into = *b;
  };
  auto flag = [&](std::string_view key, std::uint8_t& into) {
    if (auto v = f.value(key))
      if (auto n = numberOf<int>(*v)) into = std::uint8_t(*n);
  };
  byte("basis", s.ratioBasis);
  if (auto v = f.value("allowance"))
    if (auto n = numberOf<std::int32_t>(*v)) s.freeAllowance = *n;
  if (auto v = f.value("ratio"))
    if (auto n = numberOf<std::int16_t>(*v)) s.ratioFactor = *n;
  byte("offender", s.offenderLevel);
  byte("reinstate", s.reinstateLevel);
  byte("exempt", s.exemptLevel);
  flag("downgrade", s.autoDowngrade);
  flag("upgrade", s.autoUpgrade);
  flag("bulletin", s.createBulletin);
  if (auto v = f.value("limit")) run.limit = decodedValue(*v);
  if (auto v = f.value("of")) run.undoes = std::string(*v);
  return run;
}

// The record, both levels and the name are required; takeBack later finds a change by its record,
// new level and name. The why, files, kb and ratio fields may be missing and then keep their
// defaults.
std::optional<JournalChange> changeOf(const Fields& f) {
  JournalChange change;
  change.time = std::string(f.time);
  auto record = f.value("record");
  auto from = f.value("from");
  auto to = f.value("to");
  if (!record || !from || !to || !f.name) return std::nullopt;
  auto number = numberOf<std::uint64_t>(*record);
  auto fromByte = decodedByte(*from), toByte = decodedByte(*to);
  auto name = decoded(*f.name);
  if (!number || !fromByte || !toByte || !name) return std::nullopt;
  change.record = *number;
  change.from = *fromByte;
  change.to = *toByte;
  change.name = *name;
  if (auto v = f.value("why")) change.why = std::string(*v);
  if (auto v = f.value("files")) pairOf(*v, change.filesUp, change.filesDown);
  if (auto v = f.value("kb")) pairOf(*v, change.kbUp, change.kbDown);
  if (auto v = f.value("ratio")) change.ratio = std::string(*v);
  return change;
}

// A missing count reads as 0, so the caller cannot tell it from a written 0.
std::uint64_t countOf(const Fields& f, std::string_view key) {
  if (auto v = f.value(key))
    if (auto n = numberOf<std::uint64_t>(*v)) return *n;
  return 0;
}

// The record, a level byte and the name a NOTMADE or ASTRAY line is about.
struct LevelInRecord {
  std::uint64_t record;
  std::uint8_t level;
  std::string name;
};

// levelKey is "to" for NOTMADE and "level" for ASTRAY. An absent field becomes "", which neither
// numberOf nor decodedByte accepts, so absent and malformed fields end alike.
std::optional<LevelInRecord> levelInRecordOf(const Fields& f, std::string_view levelKey) {
  auto record = numberOf<std::uint64_t>(f.value("record").value_or(""));
  auto level = decodedByte(f.value(levelKey).value_or(""));
  auto name = f.name ? decoded(*f.name) : std::nullopt;
  if (!record || !level || !name) return std::nullopt;
  return LevelInRecord{*record, *level, std::move(*name)};
}

std::optional<JournalNotMade> notMadeOf(const Fields& f) {
  std::optional<LevelInRecord> about = levelInRecordOf(f, "to");
  if (!about) return std::nullopt;
  return JournalNotMade{std::string(f.time), about->record, about->level,
                        decodedValue(f.value("why").value_or("")), std::move(about->name)};
}

std::optional<JournalAstray> astrayOf(const Fields& f) {
  std::optional<LevelInRecord> about = levelInRecordOf(f, "level");
  if (!about) return std::nullopt;
  // Stays empty without a back= field, which is how journalLine writes an entry that has no
  // setBack.
  std::optional<std::uint8_t> setBack;
  if (auto back = f.value("back")) setBack = decodedByte(*back);
  return JournalAstray{std::string(f.time),    about->record,
                       about->level,           decodedValue(f.value("for").value_or("")),
                       std::move(about->name), setBack};
}

// record is the number the change was written under, and now the one movedOn puts in its place.
std::optional<JournalMoved> movedOf(const Fields& f) {
  auto record = numberOf<std::uint64_t>(f.value("record").value_or(""));
  auto now = numberOf<std::uint64_t>(f.value("now").value_or(""));
  auto name = f.name ? decoded(*f.name) : std::nullopt;
  if (!record || !now || !name) return std::nullopt;
  return JournalMoved{std::string(f.time), *record, *now, *name};
}

bool isOneOf(std::string_view value, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), value) != words.end();
}

// Whether a value has the form talvo writes for its key in a line of this word. A key of no
// form here (one a later talvo may add) is taken as it stands: its bytes are checked already.
bool hasItsForm(std::string_view word, std::string_view key, std::string_view value) {
  // Only a place for pairOf to write to; what counts here is whether the pair parses.
  std::int32_t up = 0, down = 0;
  if (isOneOf(key, {"record", "now", "changes", "left"}))
    return numberOf<std::uint64_t>(value).has_value();
  if (isOneOf(key, {"allowance", "downgrade", "upgrade", "bulletin"}))
    return numberOf<std::int32_t>(value).has_value();
  if (isOneOf(key, {"from", "to", "level", "back", "basis", "offender", "reinstate", "exempt"}))
    return decodedByte(value).has_value();
  if (isOneOf(key, {"files", "kb"})) return pairOf(value, up, down);
  if (isOneOf(key, {"of", "run"})) return hasJournalTimeForm(value);
  if (isOneOf(key, {"limit", "for"})) return decoded(value).has_value();
  // In a RUN line ratio is the 16-bit ratioFactor setting; in other lines it may also be "-".
  if (key == "ratio")
    return word == "RUN" ? numberOf<std::int16_t>(value).has_value()
                         : value == "-" || numberOf<std::int32_t>(value).has_value();
  // A new reason for a change must be added here too, or its CHANGE lines are counted as foreign
  // and left out.
  if (key == "why" && word == "CHANGE")
    return isOneOf(value, {"offender", "reinstated", "rules", "decided-again", "undo"});
  if (key == "why" && word == "NOTMADE")
    return isOneOf(
        value, {kNotMadeMoved, kNotMadeChanged, kNotMadeGone, kNotMadeOverwritten, kNotMadeAstray});
  return true;
}

// A line of a kind talvo writes, its run's time and every value in the form talvo gives it.
bool isAsWritten(const Fields& f) {
  if (!isOneOf(f.word, {"RUN", "CHANGE", "HELD", "NOTMADE", "ASTRAY", "MOVED", "CUTOFF", "END"}))
    return false;
  if (!hasJournalTimeForm(f.time)) return false;
  // Which kind of run the bare word names is not checked here; runOf refuses one it does not know.
  if (f.words.size() != (f.word == "RUN" ? 1U : 0U)) return false;  // only RUN has a bare word
  // fieldsOf keeps the name apart from values, so the loop below does not reach it.
  if (f.name && !decoded(*f.name)) return false;
  for (const auto& [key, value] : f.values)
    if (!hasItsForm(f.word, key, value)) return false;
  return true;
}

}  // namespace

// time and undoes go in unencoded, and the reader accepts them only in the form of
// hasJournalTimeForm. limit is encoded, as it may hold a '%'.
std::string journalLine(const JournalRun& run) {
  const RatioConfig& s = run.settings;
  std::string line = "RUN " + run.time + " " + kindName(run.kind);
  if (run.kind == JournalRunKind::kUndo) line += " of=" + run.undoes;
  line += " basis=" + encodedByte(s.ratioBasis) + " allowance=" + std::to_string(s.freeAllowance) +
          " ratio=" + std::to_string(s.ratioFactor) + " offender=" + encodedByte(s.offenderLevel) +
          " reinstate=" + encodedByte(s.reinstateLevel) + " exempt=" + encodedByte(s.exemptLevel) +
          " downgrade=" + std::to_string(s.autoDowngrade) +
          " upgrade=" + std::to_string(s.autoUpgrade) +
          " bulletin=" + std::to_string(s.createBulletin) + " limit=" + encoded(run.limit) + "\n";
  return line;
}

// Goes through appendJournalLine so that the layout of a CHANGE line is set in one place.
std::string journalLine(const JournalChange& c) {
  std::string line;
  appendJournalLine(line, {.time = c.time,
                           .record = c.record,
                           .from = c.from,
                           .to = c.to,
                           .why = c.why,
                           .filesUp = c.filesUp,
                           .filesDown = c.filesDown,
                           .kbUp = c.kbUp,
                           .kbDown = c.kbDown,
                           .ratio = c.ratio,
                           .name = c.name});
  return line;
}

namespace {

// The bytes of appendEncoded written at out, room for them made already; past their end.
char* putEncoded(char* out, std::string_view bytes, bool keepSpaces) {
  // The test for a plain byte must match the one in appendEncoded, since decoded reads what both
  // write. The caller provides three bytes of room for each byte given.
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte > 0x20 || (keepSpaces && byte == 0x20)) && byte < 0x7F && c != '%';
    if (plain) {
      *out++ = c;
    } else {
      out[0] = '%';
      out[1] = kHex[byte >> 4];
      out[2] = kHex[byte & 0x0F];
      out += 3;
    }
  }
  return out;
}

char* putText(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

constexpr std::size_t kMostDigits = 20;  // of a 64-bit number, or a 32-bit one with its sign

// An integer of up to 64 bits fits in kMostDigits: 18446744073709551615 has 20 digits and
// -2147483648 takes 11 characters. So to_chars does not run out of room and its error needs no
// test.
template <typename Number>
char* putNumber(char* out, Number value) {
  return std::to_chars(out, out + kMostDigits, value).ptr;
}

}  // namespace

// The line put together in place: room for its longest form taken at once, each part
// written into it, the rest cut off. A run appends a line for every change it makes.
void appendJournalLine(std::string& out, const JournalChangeFields& c) {
  constexpr std::string_view kChange = "CHANGE ",
                             kRecord = " record=", kFrom = " from=", kTo = " to=", kWhy = " why=",
                             kFiles = " files=", kKb = " kb=", kRatio = " ratio=", kName = " name=";
  constexpr std::size_t kWords = kChange.size() + kRecord.size() + kFrom.size() + kTo.size() +
                                 kWhy.size() + kFiles.size() + kKb.size() + kRatio.size() +
                                 kName.size() + 3;  // the two slashes and the newline
  // Each byte may grow to three, and the 2 stands for the two level bytes. A why of 8 bytes, a
  // ratio of 1 and a name of 10 give 3 * 21 = 63.
  const std::size_t encodedMost = 3 * (2 + c.why.size() + c.ratio.size() + c.name.size());
  const std::size_t start = out.size();
  // The time is copied as it is and needs only its own length; the five numbers are the record and
  // the two pairs. Growing may move the buffer, so no text in c may point into out.
  out.resize(start + kWords + c.time.size() + encodedMost + 5 * kMostDigits);
  // putEncoded takes a view, so each level needs a char that lives until it is written.
  const char from = char(c.from), to = char(c.to);
  // Taken after the resize, which may have replaced the buffer.
  char* at = out.data() + start;
  at = putText(at, kChange);
  at = putText(at, c.time);
  at = putText(at, kRecord);
  at = putNumber(at, c.record);
  at = putText(at, kFrom);
  at = putEncoded(at, std::string_view(&from, 1), false);
  at = putText(at, kTo);
  at = putEncoded(at, std::string_view(&to, 1), false);
  at = putText(at, kWhy);
  at = putEncoded(at, c.why, false);
  at = putText(at, kFiles);
  at = putNumber(at, c.filesUp);
  *at++ = '/';
  at = putNumber(at, c.filesDown);
  at = putText(at, kKb);
  at = putNumber(at, c.kbUp);
  *at++ = '/';
  at = putNumber(at, c.kbDown);
  at = putText(at, kRatio);
  at = putEncoded(at, c.ratio, false);
  at = putText(at, kName);
  at = putEncoded(at, c.name, true);
  *at++ = '\n';
  // at is one past the newline, so its distance from the start of out is the final length; earlier
  // lines in out are kept.
  out.resize(std::size_t(at - out.data()));
}

std::string journalLine(const JournalHeld& held) {
  return "HELD " + held.time + " changes=" + std::to_string(held.changes) +
         " limit=" + encoded(held.limit) + "\n";
}

std::string journalLine(const JournalEnd& end) {
  return "END " + end.time + " changes=" + std::to_string(end.changes) +
         " left=" + std::to_string(end.left) + "\n";
}

std::string journalLine(const JournalNotMade& n) {
  return "NOTMADE " + n.time + " record=" + std::to_string(n.record) + " to=" + encodedByte(n.to) +
         " why=" + encoded(n.why) + " name=" + encodedName(n.name) + "\n";
}

// back= is written only when setBack has a value, so a level of 0, written %00, stays distinct
// from no level.
std::string journalLine(const JournalAstray& a) {
  return "ASTRAY " + a.time + " record=" + std::to_string(a.record) +
         " level=" + encodedByte(a.level) + " for=" + encoded(a.meantFor) +
         (a.setBack ? " back=" + encodedByte(*a.setBack) : std::string()) +
         " name=" + encodedName(a.name) + "\n";
}

// The line carries two times: its own and, in run=, that of the run it tells of, which
// markToldCutOff looks for.
std::string journalLine(const JournalCutOff& cutOff) {
  return "CUTOFF " + cutOff.time + " run=" + cutOff.run +
         " changes=" + std::to_string(cutOff.changes) + "\n";
}

std::string journalLine(const JournalMoved& m) {
  return "MOVED " + m.time + " record=" + std::to_string(m.record) +
         " now=" + std::to_string(m.now) + " name=" + encodedName(m.name) + "\n";
}

// Bytes from 0x80 up fail whether char is signed or not, being either negative or above 0x7E. An
// empty line passes here and is refused later for want of a kind word.
bool holdsOnlyWrittenBytes(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// The prefix test turns away other kinds before the line is split, as readJournal asks this of
// each complete line.
std::optional<JournalRun> journalRunOf(std::string_view line) {
  if (!line.starts_with("RUN ") || !holdsOnlyWrittenBytes(line)) return std::nullopt;
  const Fields f = fieldsOf(line);
  if (!isAsWritten(f)) return std::nullopt;
  return runOf(f);
}

// Sorts one line into the run being built, or counts it as skipped. The tab test must come first:
// a tab also fails holdsOnlyWrittenBytes, and the line would be counted as foreign.
void JournalRunReader::take(std::string_view line) {
  if (line.find('\t') != std::string_view::npos) {  // a line a crash cut off
    ++skipped_.cutOff;
    return;
  }
  if (!holdsOnlyWrittenBytes(line)) {
    ++skipped_.foreign;
    return;
  }
  const Fields f = fieldsOf(line);
  if (!isAsWritten(f)) {
    ++skipped_.foreign;
    return;
  }
  bool whole = true;  // false: a line of its kind that lacks a field it needs
  if (f.word == "RUN") {
    std::optional<JournalRun> run = runOf(f);
    whole = run.has_value();
    // A second RUN line does not replace the first, so one reader serves one run.
    if (run && !run_) {
      run_.emplace();
      run_->run = std::move(*run);
    }
  } else if (f.word == "CUTOFF") {
    // Handled before the times are compared, because the line names its run in run= and is kept
    // even when no RUN line has been seen.
    const std::optional<std::string_view> named = f.value("run");
    whole = named.has_value();
    if (named)
      cutOffs_.push_back({std::string(f.time), std::string(*named), countOf(f, "changes")});
  } else if (!run_ || f.time != run_->run.time) {
    // Of another run, or of a run whose RUN line is missing: passed over with it.
  } else if (f.word == "CHANGE") {
    std::optional<JournalChange> change = changeOf(f);
    whole = change.has_value();
    if (change) hold(std::move(*change));
  } else if (f.word == "HELD") {
    // No field is required here: a missing changes reads as 0 and a missing limit as "-".
    run_->held = JournalHeld{std::string(f.time), countOf(f, "changes"),
                             decodedValue(f.value("limit").value_or("-"))};
  } else if (f.word == "NOTMADE") {
    std::optional<JournalNotMade> notMade = notMadeOf(f);
    whole = notMade.has_value();
    if (notMade) takeBack(*notMade);
  } else if (f.word == "MOVED") {
    std::optional<JournalMoved> moved = movedOf(f);
    whole = moved.has_value();
    if (moved) movedOn(*moved);
  } else if (f.word == "ASTRAY") {
    std::optional<JournalAstray> astray = astrayOf(f);
    whole = astray.has_value();
    // Entries past kMostNamed are dropped, which bounds the list however long the run is.
    if (astray && run_->astray.size() < kMostNamed) run_->astray.push_back(*astray);
  } else if (f.word == "END") {
    run_->end = JournalEnd{std::string(f.time), countOf(f, "changes"), countOf(f, "left")};
  }
  if (!whole) ++skipped_.foreign;
}

// Up to kChangesHeld changes wait here. One more sends the oldest to the sink, and from then on no
// NOTMADE or MOVED line can reach it.
void JournalRunReader::hold(JournalChange change) {
  held_.push_back(std::move(change));
  if (held_.size() > kChangesHeld) handOn();
}

// Needs a run and at least one held change. The sink is given the front element, so the pop comes
// after the call. Counting here rather than in hold leaves out changes that were taken back.
void JournalRunReader::handOn() {
  ++run_->changeCount;
  if (sink_) sink_(run_->run, held_.front());
  held_.pop_front();
}

// Called after the run's last line; until then changeCount lacks the changes still held.
void JournalRunReader::finish() {
  while (!held_.empty()) handOn();
}

// A change not made leaves the run's changes: its CHANGE line is the last one before it of
// the same record, level and caller (a batch back at most).
void JournalRunReader::takeBack(const JournalNotMade& notMade) {
  for (auto change = held_.rbegin(); change != held_.rend(); ++change) {
    if (change->record != notMade.record || change->to != notMade.to ||
        change->name != notMade.name)
      continue;
    // base() points one past a reverse iterator's element, so next(change).base() is that element
    // as a forward iterator. The erase spoils change, hence the return.
    held_.erase(std::next(change).base());
    // The change is gone even when this list is full. A NOTMADE line that matches no held change
    // is not listed.
    if (run_->notMade.size() < kMostNamed) run_->notMade.push_back(notMade);
    return;
  }
}

// A change whose caller the board moved after the level was in now names the new record.
void JournalRunReader::movedOn(const JournalMoved& moved) {
  // Only the record number is replaced. A later NOTMADE must then use the new one: after record 12
  // moves to 40, takeBack finds the change under 40.
  for (auto change = held_.rbegin(); change != held_.rend(); ++change) {
    if (change->record != moved.record || change->name != moved.name) continue;
    change->record = moved.now;
    return;
  }
}

namespace {

// A CUTOFF line belongs to the run it names, which is one of the last few.
void markToldCutOff(std::vector<JournaledRun>& runs, const JournalCutOff& told) {
  // Searches from the newest run and marks the first with that time; if none has it, the line has
  // no effect.
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    if (run->run.time != told.run) continue;
    run->toldCutOff = told;
    return;
  }
}

}  // namespace

// Gives each run a reader of its own: journalRunOf spots a RUN line, close files the run before
// it, and emplace starts the next. Skipped lines are added to *skipped, which may be null.
std::vector<JournaledRun> readJournal(std::string_view text, JournalSkipped* skipped) {
  JournalSkipped count;
  std::vector<JournaledRun> runs;
  std::vector<JournalChange> changes;
  auto keep = [&](const JournalRun&, const JournalChange& c) { changes.push_back(c); };
  // The lines before the first RUN line belong to no run: a reader that has none yet passes
  // them over, keeps their CUTOFF lines and counts those talvo could not have written.
  std::optional<JournalRunReader> reader(std::in_place, keep);
  // The order matters: finish passes the last held changes to keep before they are moved into the
  // run, and the run joins runs before CUTOFF lines are matched against it.
  auto close = [&] {
    reader->finish();
    if (reader->run()) {
      runs.push_back(*reader->run());
      // exchange leaves changes empty for the next reader, which fills the same vector.
      runs.back().changes = std::exchange(changes, {});
    }
    for (const JournalCutOff& told : reader->cutOffsTold()) markToldCutOff(runs, told);
    count += reader->skipped();
  };
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) {  // cut off: the run was killed as it wrote it
      ++count.cutOff;
      break;
    }
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // A malformed RUN line opens no run: the current reader counts it as foreign and passes over
    // lines that bear another time than its own.
    if (journalRunOf(line)) {
      close();
      reader.emplace(keep);
    }
    reader->take(line);
  }
  // The last run has no RUN line after it to close it.
  close();
  if (skipped != nullptr) *skipped += count;
  return runs;
}

std::string skippedLinesNotice(const JournalSkipped& skipped, const std::string& directory) {
  const std::uint64_t total = skipped.total();
  std::string notice = "skipped " + std::to_string(total) + (total == 1 ? " line" : " lines") +
                       " of " + kJournalName + (directory.empty() ? "" : " in " + directory);
  // The first part present follows the colon and a second one a comma: 1 cut off and 2 foreign
  // give ": 1 cut off by a run killed as it wrote, 2 that talvo could not have written".
  std::string_view between = ": ";
  if (skipped.cutOff != 0) {
    notice.append(between).append(std::to_string(skipped.cutOff));
    notice.append(" cut off by a run killed as it wrote");
    between = ", ";
  }
  if (skipped.foreign != 0) {
    notice.append(between).append(std::to_string(skipped.foreign));
    notice.append(" that talvo could not have written");
  }
  return notice + "; what is shown leaves them out";
}

// Appends to text without clearing it. After a read error the blocks read so far stay in text and
// the error is returned; a read of 0 bytes is the normal end.
int readJournalFile(DosFiles& files, std::string& text) {
  FileHandle handle = -1;
  if (int error = files.open(kJournalName, OpenMode::kReadRegularFile, handle); error != 0)
    return error;
  std::vector<std::uint8_t> block(64 * 1024);
  int error = 0;
  for (;;) {
    std::size_t got = 0;
    error = files.read(handle, block, got);
    if (error != 0 || got == 0) break;
    text.append(reinterpret_cast<const char*>(block.data()), got);
  }
  files.close(handle);
  return error;
}

// In kShape a '0' stands for any digit and other characters for themselves. Only the form is
// checked, not the calendar, so a month 13 passes.
bool hasJournalTimeForm(std::string_view time) {
  constexpr std::string_view kShape = "0000-00-00T00:00:00Z";
  if (time.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < time.size(); ++i) {
    const bool digit = time[i] >= '0' && time[i] <= '9';
    if (kShape[i] == '0' ? !digit : time[i] != kShape[i]) return false;
  }
  return true;
}

// The time is UTC, whatever the machine's zone: 0 gives "1970-01-01T00:00:00Z", the form
// hasJournalTimeForm asks for.
std::string journalTime(std::int64_t secondsSinceEpoch) {
  const std::time_t seconds = std::time_t(secondsSinceEpoch);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// A copy, for callers that keep the name longer than the field.
std::string journalName(std::string_view field) { return std::string(journalNameWithin(field)); }

// Drops the zero bytes at the end of a field: "ANN" followed by two zeros gives "ANN", and a field
// of zeros an empty name. A zero between other characters stays. The view points into field and
// lasts no longer than it.
std::string_view journalNameWithin(std::string_view field) {
  const std::size_t end = field.find_last_not_of('\0');
  return end == std::string_view::npos ? std::string_view{} : field.substr(0, end + 1);
}

}  // namespace talvo
