/*
 * Drives a program inside a detached tmux session, with each request made as a tmux command line
 * run through popen. The constructor starts a private server whose pane runs a small shell script
 * around the program; typing, resizing and capturing then address that pane by the session's name.
 * The program's end is learnt from the pane title, which the script sets to the exit code, so the
 * waiting methods simply poll what tmux reports. The destructor stops the server before removing
 * the directory that holds its socket and any recorded output.
 */
#include "tests/support/terminal/tmux_session.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace talvo::testing {

namespace {

constexpr const char* kSession = "program";
constexpr const char* kExitCodeTitle = "talvo-exit-code ";

struct CommandResult {
  int status = -1;
  std::string output;
};

CommandResult shell(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    result.output.append(buffer, got);
  result.status = pclose(pipe);
  return result;
}

// Inside single quotes only the quote itself is special, so it is written as a closing quote, an
// escaped quote and an opening one: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A socket of its own for the tmux server, in a directory made for it: a name made of the
// process id would come round again on a busy machine (and tmux leaves its sockets behind),
// so a later test could meet the server of an earlier one that never ended.
std::string socketDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "talvo-tmux-XXXXXX").string();
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

}  // namespace

TmuxSession::TmuxSession(const TmuxSessionOptions& options)
    : socketDirectory_(socketDirectory()),
      socket_(socketDirectory_ + "/socket"),
      columns_(options.columns),
      rows_(options.rows) {
  if (socketDirectory_.empty()) return;
  std::string program = shellQuoted(options.program);
  for (const std::string& parameter : options.parameters)
    program.append(" ").append(shellQuoted(parameter));
  // The shell traps INT and QUIT with a command rather than ignoring them: it survives those keys
  // to report the exit code, while the program starts with the default handling, which an ignored
  // signal would not give it. If cd fails, the program is not run and the title carries cd's own
  // status. The final sleep keeps the pane alive so that its last screen and title can still be
  // read.
  std::string script = "trap true INT QUIT; ulimit -c 0; cd " + shellQuoted(options.directory) +
                       " && " + program + "; printf '\\033]2;" + kExitCodeTitle +
                       "%s\\033\\\\' $?; exec sleep 300";
  std::string command = "env";
  for (const auto& [name, value] : options.environment)
    command.append(" ").append(shellQuoted(name + "=" + value));
  command += " /bin/sh -c " + shellQuoted(script);
  // The script is quoted once for sh -c, and the whole command again for the shell that popen
  // starts.
  started_ = tmux("new-session -d -x " + std::to_string(columns_) + " -y " + std::to_string(rows_) +
                  " -s " + kSession + " " + shellQuoted(command))
                 .status == 0;
}

TmuxSession::~TmuxSession() {
  if (socketDirectory_.empty()) return;
  tmux("kill-server");
  std::error_code ignored;
  std::filesystem::remove_all(socketDirectory_, ignored);
}

bool TmuxSession::installed() { return shell("command -v tmux >/dev/null 2>&1").status == 0; }

TmuxSession::Result TmuxSession::tmux(const std::string& arguments) {
  CommandResult result =
      shell("tmux -f /dev/null -S " + shellQuoted(socket_) + " " + arguments + " 2>/dev/null");
  return {result.status, result.output};
}

// With -l tmux sends the characters literally, so a text such as "Enter" is typed out and not
// taken as the key of that name.
void TmuxSession::typeText(const std::string& text) {
  tmux(std::string("send-keys -t ") + kSession + " -l " + shellQuoted(text));
}

void TmuxSession::pressKey(const std::string& key) {
  tmux(std::string("send-keys -t ") + kSession + " " + shellQuoted(key));
}

// The stored size must follow the window, since screen() lays out the captured cells by it.
void TmuxSession::resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  tmux(std::string("resize-window -t ") + kSession + " -x " + std::to_string(columns) + " -y " +
       std::to_string(rows));
}

std::string TmuxSession::plainText() {
  return tmux(std::string("capture-pane -p -t ") + kSession).output;
}

std::vector<std::string> TmuxSession::plainRows() {
  std::vector<std::string> rows;
  std::string captured = plainText();
  // A newline ends a row and does not start another: "a\n\nb\n" gives "a", "" and "b".
  for (std::size_t at = 0; at < captured.size();) {
    std::size_t end = captured.find('\n', at);
    if (end == std::string::npos) end = captured.size();
    rows.push_back(captured.substr(at, end - at));
    at = end + 1;
  }
  return rows;
}

// The -N option keeps trailing spaces, which may carry a background colour.
std::string TmuxSession::colouredText() {
  return tmux(std::string("capture-pane -e -p -N -t ") + kSession).output;
}

TerminalScreen TmuxSession::screen() { return paneScreen(colouredText(), columns_, rows_); }

bool TmuxSession::alternateScreen() {
  return tmux(std::string("display-message -p -t ") + kSession + " '#{alternate_on}'").output ==
         "1\n";
}

bool TmuxSession::cursorShown() {
  return tmux(std::string("display-message -p -t ") + kSession + " '#{cursor_flag}'").output ==
         "1\n";
}

// Only what the program sends after this call is recorded.
void TmuxSession::recordOutput() {
  tmux(std::string("pipe-pane -t ") + kSession + " " +
       shellQuoted("cat >>" + shellQuoted(socketDirectory_ + "/output")));
}

std::string TmuxSession::recordedOutput() {
  std::ifstream in(socketDirectory_ + "/output", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Empty until the script has set the title. For "talvo-exit-code 3" the prefix is cut off and stoi
// reads 3, stopping at the newline tmux adds.
std::optional<int> TmuxSession::exitCode() {
  std::string title =
      tmux(std::string("display-message -p -t ") + kSession + " '#{pane_title}'").output;
  if (!title.starts_with(kExitCodeTitle)) return std::nullopt;
  return std::stoi(title.substr(std::string(kExitCodeTitle).size()));
}

bool TmuxSession::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // One last try after the limit, so a condition met during the final sleep still counts and even
  // a limit of zero tests it once.
  return condition();
}

bool TmuxSession::waitForText(const std::string& text) {
  return waitFor([&] { return plainText().find(text) != std::string::npos; });
}

bool TmuxSession::waitForEnd() {
  return waitFor([&] { return exitCode().has_value(); });
}

}  // namespace talvo::testing
