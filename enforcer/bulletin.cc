/*
 * Writes the plain and the coloured bulletin in parallel, one user record at a time.
 * openBulletin() has to come first and closeBulletin() last; in between, writeBulletinRow() takes
 * the working copy and the configuration from the shared TalvoRun. The batch sweep calls it before
 * it sets the automatic access level, so that later change does not decide who is listed.
 */
#include "enforcer/bulletin.h"

#include <string>

#include "enforcer/bulletin_lines.h"
#include "platform/program_end.h"

namespace talvo {

namespace {

void createWithHeader(TextFileWriter& file, const BulletinHeader& header) {
  if (int error = file.createAnew(); error != 0) failWithIoError(error, "creating " + file.name());
  for (const std::string& line : header) file.writeLine(line);
}

}  // namespace

void openBulletin(TalvoRun& run) {
  createWithHeader(run.plainBulletin, plainBulletinHeader());
  createWithHeader(run.colourBulletin, colourBulletinHeader());
}

void writeBulletinRow(TalvoRun& run) {
  // Levels are compared as the bytes they are: "a" is not "A".
  if (run.workingCopy.accessLevel != run.config.offenderLevel) return;
  // Filled once for both files, so that the two rows cannot show different values.
  BulletinRowFields& fields = run.bulletinRow;
  fillBulletinRowFields(fields, run.workingCopy, run.config);
  run.plainBulletin.writeBuilt([&](std::string& out) {
    appendPlainBulletinRow(out, fields);
    out += "\r\n";
  });
  run.colourBulletin.writeBuilt([&](std::string& out) {
    appendColourBulletinRow(out, fields);
    out += "\r\n";
  });
}

void closeBulletin(TalvoRun& run) {
  run.plainBulletin.writeLine(plainBulletinFooter());
  run.plainBulletin.close();
  run.colourBulletin.writeLine(colourBulletinFooter());
  run.colourBulletin.close();
}

}  // namespace talvo
