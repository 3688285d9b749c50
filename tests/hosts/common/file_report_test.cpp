// The line that tells the user what the program did to the files, made from the file
// services' events while the editor's own file work runs (read_slot_file,
// write_slot_files) on a real folder: a slot read, one along PATH, one too short, a
// save, and each step of a save failing.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "save/save.h"
#include "hosts/common/file_report.h"
#include "support/machine_test.h"

namespace {

namespace fs = std::filesystem;

struct ReportFolders {
    ReportFolders() {
        std::string pattern = (fs::temp_directory_path() / "zk_report_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root = pattern;
        fs::create_directory(root / "cwd");
        fs::create_directory(root / "path");
    }
    ~ReportFolders() { fs::remove_all(root); }
    pc98::MachineConfig config() const {
        pc98::MachineConfig c = test::test_config();
        c.current_directory = (root / "cwd").string();
        c.path_variable = (root / "path").string();
        return c;
    }
    fs::path root;
};

class FileReportTest : public ReportFolders, public test::MachineFixture {
protected:
    FileReportTest() : MachineFixture(config()) { report.watch(machine.files); }
    ~FileReportTest() override { machine.files.watch = nullptr; }   // the report goes first

    void put(const std::string& where, const std::string& name, size_t size) {
        std::ofstream(root / where / name, std::ios::binary) << std::string(size, 'x');
    }
    SlotError load(int16_t slot) {
        SaveImage image;
        return read_slot_file(slot, &image, pc98::OpenMode::read_write);
    }
    SlotError save(int16_t slot) {
        SaveImage image{};
        const std::string name = "SAVE" + std::to_string(slot) + ".ZKN", backup = "SAVE" + std::to_string(slot) + ".old";
        return write_slot_files(reinterpret_cast<const uint8_t*>(name.c_str()),
                                reinterpret_cast<const uint8_t*>(backup.c_str()), &image, &image);
    }

    host::FileReport report;
};

TEST_F(FileReportTest, SaysWhatTheEditorsFileWorkDid) {
    struct Case {
        const char* what;
        std::function<void()> arrange;             // before the load and the save
        bool save;                                      // a save follows the load
        std::string line;                               // "{path}" stands for the PATH folder
        bool edit_open;                                 // an edit may still be under way
    };
    const Case cases[] = {
        {"a slot read", {}, false, "opened SAVE1.ZKN", true},
        {"a slot found along PATH", [this] { fs::remove(root / "cwd/SAVE1.ZKN"); put("path", "SAVE1.ZKN", SAVE_IMAGE_SIZE); },
         false, "opened SAVE1.ZKN of {path} (found along PATH: a save cannot replace it)", true},
        {"a file too short", [this] { put("cwd", "SAVE1.ZKN", 100); }, false,
         "SAVE1.ZKN is too short to be a slot (100 bytes)", false},
        {"a read-only slot file", [this] {
             fs::permissions(root / "cwd/SAVE1.ZKN", fs::perms::owner_write, fs::perm_options::remove);
             // The DOS read-only attribute is the owner's write permission, whoever runs.
         }, false, "SAVE1.ZKN cannot be opened for editing", false},
        {"a save", {}, true, "saved SAVE1.ZKN (backup SAVE1.old)", false},
        {"a backup that cannot be created", [this] { fs::create_directory(root / "cwd/SAVE1.old"); },
         true, "save of SAVE1.ZKN failed: SAVE1.old cannot be created here; nothing was written", true},
        {"a backup not written", [this] { machine.files.faults.fail_nth(1, pc98::FileStep::write); },
         true, "save of SAVE1.ZKN failed: SAVE1.old could not be written; nothing was changed", true},
        {"a slot file found along PATH saved", [this] { fs::remove(root / "cwd/SAVE1.ZKN"); put("path", "SAVE1.ZKN", SAVE_IMAGE_SIZE); },
         true, "save of SAVE1.ZKN failed: it cannot be opened for writing here (SAVE1.old was written)", true},
        {"a slot file not replaced", [this] { machine.files.faults.fail_nth(2, pc98::FileStep::rename); },
         true, "save of SAVE1.ZKN failed: it could not be written and holds what it held (SAVE1.old was written)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* where : {"cwd", "path"})
            for (const auto& entry : fs::directory_iterator(root / where)) fs::remove_all(entry.path());
        put("cwd", "SAVE1.ZKN", SAVE_IMAGE_SIZE);
        report = host::FileReport{};
        report.watch(machine.files);
        if (c.arrange) c.arrange();
        const bool readable = load(1) == SlotError::done;
        if (c.save) {
            ASSERT_TRUE(readable);
            const uint64_t before = report.changes();
            save(1);
            EXPECT_GT(report.changes(), before);
        }
        std::string line = c.line;
        if (const size_t at = line.find("{path}"); at != std::string::npos)
            line.replace(at, 6, (root / "path").string());
        EXPECT_EQ(report.line(), line);
        // Only a save ends an edit: one whose save failed is still the user's.
        EXPECT_EQ(report.edit_open(), c.edit_open);
        machine.files.faults = {};
    }
}

TEST_F(FileReportTest, NothingToSayBeforeASlotIsRead) {
    put("cwd", "ank.fnt", 4096);
    SaveImage image;
    EXPECT_EQ(read_slot_file(3, &image, pc98::OpenMode::read), SlotError::not_found);
    const int16_t font = pc98::dos_open("ank.fnt", pc98::OpenMode::read);
    ASSERT_GE(font, 0);
    pc98::dos_close(font);
    EXPECT_EQ(report.line(), "");
    EXPECT_EQ(report.changes(), 0u);
    EXPECT_FALSE(report.edit_open());
}

}  // namespace
