// The watch list in the whole program: a refused WATCH.TXT ends the start
// with its line, the scroll-back and the spot log clear the title row's
// count, F8 lists the log's spots that alert, and the list is read again
// after the shell (a file refused then is told and the old list stays).
#include "core/molven.h"

#include "logs/log_test_files.h"
#include "platform/fake/fake_platform.h"
#include "platform/key_codes.h"
#include "support/data_files.h"
#include "support/node_drain.h"
#include "support/screen_support.h"
#include "support/spot_burst.h"
#include "support/temp_folder.h"
#include "support/uart_rig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace molven::core {
namespace {

using molven::testing::rowText;
using platform::extendedKey;
using platform::key::esc;
namespace scan = platform::scan;

// The tests write a WATCH.TXT, start the program on it, feed it spots as a node would, and read
// the result from the last two columns of the title row, from the log list or from the record
// path's alert count. The file must be in the folder before startUp, which reads it. Screens that
// wait for a key hold runPass until an Esc comes, so that Esc is queued beforehand or pushed from
// an idle callback.
std::string spotLine(std::string_view call, std::string_view frequency = "14025.0") {
    return molven::testing::userSpotLine("K2INJ", frequency, call, "", "2323Z") + "\a\a\r\n";
}


// A log record's text: frequency, call, date, time, remark and spotter.
std::string logText(std::string_view call, std::string_view spotter) {
    // Always 79 characters for the short names used here. With K2INJ the text is padded to 72 and
    // "<K2INJ>" adds 7; with N0CALL-2 it is padded to 69 and 10 are added. A spotter of more than
    // 34 characters would cut into the remark.
    std::string text = "  14025.0  " + std::string(call);
    text.resize(23, ' ');
    text += "21-Dec-26 2323Z up 5";
    text.resize(78 - spotter.size() - 1, ' ');
    return text + "<" + std::string(spotter) + ">";
}

class WatchCommandsTest : public ::testing::Test {
protected:
    // Both files are written before the program is built, and a table test calls this again for
    // each case after resetting program.
    Molven& start(std::string_view watchFile) {
        molven::testing::installDataFiles(folder, "DISK = 1\r\nSOUND = 0\r\n");
        folder.write("WATCH.TXT", watchFile);
        program = std::make_unique<Molven>(fake);
        EXPECT_EQ(program->startUp(), std::nullopt);
        program->runPass();
        return *program;
    }
    void receive(std::string_view bytes) { molven::testing::receiveFromNode(*program, *rig.links[1], bytes); }
    std::string row(int r) const { return rowText(program->screen().screenCells(), r); }
    // The two columns hold the number of alerts, right-aligned, or the title's own text when there
    // is nothing to count.
    std::string count() const { return rowText(program->screen().screenCells(), 1, 79, 80); }

    molven::testing::TempFolder folder;
    molven::testing::UartRig rig{{1}, folder.path()};
    platform::FakePlatform& fake = rig.platform;
    std::unique_ptr<Molven> program;
};

TEST_F(WatchCommandsTest, ARefusedWatchFileEndsTheStartWithItsLine) {
    molven::testing::installDataFiles(folder);
    folder.write("WATCH.TXT", "VP8PJ\r\n3Y0* bands=11\r\n");
    Molven molven(fake);
    // Calls run instead of the fixture's start, which expects startUp to succeed.
    EXPECT_EQ(molven.run(), exitFatal);
    EXPECT_EQ(fake.printedLines(), std::vector<std::string>{"*** WATCH.TXT line 2 : bands=11 : 11 is no band"});
    EXPECT_FALSE(fake.screenStarted());
}

TEST_F(WatchCommandsTest, TheScrollBackAndTheSpotLogClearTheCount) {
    const struct {
        const char* name;
        platform::KeyCode key;
        bool clears;
    } cases[] = {
        {"Up: the scroll-back", extendedKey(scan::up), true}, {"Home: the scroll-back", extendedKey(scan::home), true},
        {"F2: the spot log", extendedKey(scan::f2), true},    {"F3: the WWV log", extendedKey(scan::f3), false},
        {"F1: the help page", extendedKey(scan::f1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Molven& molven = start("VP8PJ\r\n");
        // Kept from before the first alert, to know what the title shows in the count's place once
        // it is cleared.
        const std::string title = row(1);
        // Three spots but only two of the watched call, so the count is 2.
        receive(spotLine("VP8PJ") + spotLine("K1ABC") + spotLine("VP8PJ", "7005.0"));
        EXPECT_EQ(count(), " 2");
        fake.pushKey(c.key);
        // Queued behind the key so that a screen which waits finds its way out within the same
        // pass.
        fake.pushKey(esc);
        // A screen that goes without a key leaves the Esc to the main screen.
        for (int pass = 0; pass < 3 && !fake.scriptDone(); ++pass) molven.runPass();
        EXPECT_TRUE(fake.scriptDone());
        // substr counts from 0, so 78 is where columns 79 and 80 begin. The next check covers the
        // 78 columns before them.
        EXPECT_EQ(count(), c.clears ? title.substr(78) : " 2");
        EXPECT_EQ(row(1).substr(0, 78), title.substr(0, 78));
        program.reset();
    }
}

TEST_F(WatchCommandsTest, F8ListsTheLogsSpotsThatAlertNewestFirst) {
    // JA1XX is not in the watch list. Its record is listed because its spotter N0CALL-2 is the
    // operator's call with a suffix.
    fake.setOperatorCall("N0CALL");
    // The records are stored oldest first. The third and the first alert, so the list shows JA1XX
    // above VP8PJ, and the two K1ABC records stay out.
    folder.write("DXINFO.DAT", molven::testing::storedBytes(logText("VP8PJ", "K2INJ")) +
                                   molven::testing::storedBytes(logText("K1ABC", "K2INJ")) +
                                   molven::testing::storedBytes(logText("JA1XX", "N0CALL-2")) +
                                   molven::testing::storedBytes(logText("K1ABC", "W1AW")));
    Molven& molven = start("VP8PJ\r\n");
    std::string first, second, third;
    fake.pushKey(extendedKey(scan::f8));
    // The rows are copied while the list is on the screen, because the Esc pushed here closes it
    // before runPass returns.
    fake.atIdle([&] {
        first = row(2);
        second = row(3);
        third = row(4);
        fake.pushKey(esc);
    });
    molven.runPass();
    EXPECT_EQ(first.substr(0, 79), logText("JA1XX", "N0CALL-2"));
    EXPECT_EQ(second.substr(0, 79), logText("VP8PJ", "K2INJ"));
    // An empty third row proves that no other record was listed.
    EXPECT_EQ(third, std::string(80, ' '));
    EXPECT_TRUE(fake.scriptDone());
}

TEST_F(WatchCommandsTest, AfterTheShellTheWatchListIsReadAgain) {
    Molven& molven = start("K1ABC\r\n");
    fake.setEnvironment("COMSPEC", "/usr/bin/command-interpreter");
    // Replaces the file while the shell is running, as a user would with an editor; the callback
    // is only stored here and runs after F9.
    fake.whileProgramRuns([&] { folder.write("WATCH.TXT", "VP8PJ\r\n"); });
    fake.pushKey(extendedKey(scan::f9));
    molven.runPass();
    receive(spotLine("K1ABC") + spotLine("VP8PJ"));
    EXPECT_EQ(molven.recordPath().alertCount(), 1u);

    // A file refused after the shell is told; the list read before stays.
    fake.whileProgramRuns([&] { folder.write("WATCH.TXT", "VP8PJ\r\nK1ABC mode=\r\n"); });
    fake.pushKey(extendedKey(scan::f9));
    std::string notice;
    fake.atIdle([&] {
        // The notice may stand on any row between the title and the status line, so all of them
        // are searched.
        for (int r = 2; r <= 24; ++r) {
            if (row(r).find("WATCH.TXT line 2") != std::string::npos) notice = row(r);
        }
        fake.pushKey(esc);
    });
    molven.runPass();
    EXPECT_NE(notice.find("mode= : a mode is one word"), std::string::npos) << notice;
    receive(spotLine("K1ABC", "7005.0") + spotLine("VP8PJ", "7005.0"));
    // The count runs on from the 1 above, and only VP8PJ adds to it. It would be 3 if K1ABC had
    // been taken from the refused file, and still 1 if the old list had been dropped.
    EXPECT_EQ(molven.recordPath().alertCount(), 2u);
}

}  // namespace
}  // namespace molven::core
