#pragma once
// What both programs show where, in which colours and for how long: the PC's sixteen text
// colours and its blink bit as Console::textColor takes them, the screen positions, the
// pauses and the tone. The console only interprets numbers; these are the programs' choices.

#include "platform/console/virtual_screen.h"

namespace talvo {

// The PC's text colours; backgrounds use the first eight.
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kBrown = 6;
inline constexpr int kLightGray = 7;
inline constexpr int kDarkGray = 8;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;
inline constexpr int kBlink = 128;  // added to a text colour

// TALVO (talvo): batch run.
inline constexpr int kAlertColour = kLightRed + kBlink;  // "WORKING....", "Unable to ..."
inline constexpr int kAfterAlertColour = kLightGray;     // the line after an "Unable to"
inline constexpr int kWritingRecordColour = kWhite + kBlink;
inline constexpr int kWritingRecordRow = 3;
inline constexpr int kWritingNewFileColumn = 10;  // automatic mode, into $$USER!.CTL
inline constexpr int kWritingInPlaceColumn = 12;  // quick mode, into USER.CTL
inline constexpr int kTitleMilliseconds = 3000;
inline constexpr int kTitleBackgroundColour = kBlue;  // the graphics palette numbers the same
inline constexpr int kTitleTextColour = kGreen;

// TALVO (talvo): the command line and quick mode.
inline constexpr int kUnknownParameterMilliseconds = 5000;
inline constexpr int kSysopToneHz = 220;
inline constexpr int kSysopToneMilliseconds = 200;

// INSTALL (talvo-install).
inline constexpr TextWindow kWholeScreen{1, 1, kScreenColumns, kScreenRows};
inline constexpr TextWindow kMenuWindow{12, 2, 68, 23};  // the menu and every prompt
inline constexpr TextWindow kFrameWindow{10, 1, 70, 24};
inline constexpr int kFrameColour = kGreen;
inline constexpr int kMenuBackground = kBlack;
inline constexpr int kMenuTitleColour = kWhite;
inline constexpr int kBasisSettingsColour = kYellow;          // settings 1-3, 8 and 9
inline constexpr int kAutomaticSettingsColour = kLightGreen;  // settings 4-7
inline constexpr int kChooseOptionColour = kLightBlue;
inline constexpr int kQuestionColour = kWhite;
inline constexpr int kWarningColour = kRed + kBlink;
inline constexpr int kEndLinesColour = kLightGray;  // "YOU HAVE ABORTED INSTALL PROGRAM"
inline constexpr int kEndLineRow = kScreenRows;     // abort and file-error lines
inline constexpr int kSavedCursorRow = 23;          // where the cursor is left after E
inline constexpr int kMessageMilliseconds = 1500;   // a refusal or " INVALID RESPONSE"

}  // namespace talvo
