/*
 * Runs a console over a transcript device whose output and keys pass through two pipes, so the
 * tests can compare exact bytes and feed scripted keys. Output waits in the device until a delay,
 * a key read or restore() pushes it out, which is why the pipe is checked around those calls.
 */
#include "platform/console/transcript_console_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/console/console.h"

namespace talvo {
namespace {

// A transcript device writing into a pipe and reading keys from another.
struct Pipes {
  Pipes() {
    EXPECT_EQ(::pipe(out), 0);
    EXPECT_EQ(::pipe(in), 0);
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
  }
  ~Pipes() {
    for (int fd : {out[0], out[1], in[0], in[1]}) ::close(fd);
  }
  int out[2], in[2];
};

class TranscriptDeviceTest : public ::testing::Test {
 protected:
  // What has reached the pipe so far.
  std::string written() {
    std::string text;
    char chunk[4096];
    // Reading drains the pipe, so a later call returns just what arrived since. The end is
    // non-blocking: an empty pipe gives -1 and stops the loop instead of hanging.
    for (ssize_t got; (got = ::read(pipes_.out[0], chunk, sizeof chunk)) > 0;)
      text.append(chunk, got);
    return text;
  }
  void type(const std::string& keys) {
    // The write end is closed afterwards so the device meets end of input after the last key; a
    // test can therefore call this once.
    ASSERT_EQ(::write(pipes_.in[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    ::close(pipes_.in[1]);
    pipes_.in[1] = -1;
  }

  // Declared before the device, so the descriptors exist when it is built and stay open until it
  // is destroyed.
  Pipes pipes_;
  TranscriptConsoleDevice device{pipes_.out[1], pipes_.in[0]};
  Console console{device};
};

TEST_F(TranscriptDeviceTest, WritesTheTextOfEveryWriteExactly) {
  console.textColor(140);
  console.writeLine("WORKING............");
  console.window(12, 2, 68, 23);
  console.clearScreen();
  console.gotoXY(3, 3);
  // The length is passed because the NUL would end a plain C string. NUL comes out as a space,
  // bytes 7 and 8 vanish, and CR LF makes one newline.
  console.write(
      std::string("a\0b\x07\x08\x0D\x0A"
                  "c\x01\x0B\x1B\x7F\xCD\xB0\xE1",
                  15));
  console.writeLine();
  console.sound(440);
  console.noSound();
  console.normVideo();
  console.writeLine("TALVO NOW COMPLETE");
  device.restore();
  EXPECT_EQ(written(), "WORKING............\na b\nc☺♂←⌂═░ß\nTALVO NOW COMPLETE\n");
}

TEST_F(TranscriptDeviceTest, IsBufferedAndFlushedBeforeEveryDelay) {
  console.write("before the pause");
  EXPECT_EQ(written(), "");
  console.delay(0);
  EXPECT_EQ(written(), "before the pause");
  console.writeLine(" after");
  EXPECT_EQ(written(), "");
  device.restore();
  EXPECT_EQ(written(), " after\n");
}

TEST_F(TranscriptDeviceTest, ReadsKeysAsBytesAndAnswersUpToCrOrLf) {
  type(
      "e\x1b[A"
      "500\r\n"
      "z\n");
  console.write("KEY:");
  EXPECT_EQ(console.readKey(), 'e');
  EXPECT_EQ(written(), "KEY:") << "a prompt is shown before waiting for the key";
  EXPECT_EQ(console.readKey(), 27);
  EXPECT_EQ(console.readKey(), '[');
  EXPECT_EQ(console.readKey(), 'A');
  EXPECT_EQ(console.readLine(), "500");
  EXPECT_EQ(console.readLine(), "z");
  EXPECT_EQ(console.readKey(), std::nullopt);
  EXPECT_EQ(console.readLine(), std::nullopt);
  device.restore();
  // Lines taken by readLine are echoed, keys taken by readKey are not.
  EXPECT_EQ(written(), "500\nz\n");
}

}  // namespace
}  // namespace talvo
