// Loading and saving slot files: the search along PATH, names in any case, the files
// that cannot be loaded, the backup and the slot file after a save, the bytes beyond the
// image, and every failure with its message; no file is left open on any path.
#include <sys/resource.h>

#include <csignal>
#include <cstring>

#include "app_fixture.h"
#include "safety/history.h"

namespace {

using test::Bytes;
using test::EditorTest;
namespace fs = std::filesystem;

class SlotFiles : public EditorTest {
protected:
    const SaveImage a = samples::make_image(11, 3);
    const SaveImage b = samples::make_image(22, 5);

    // The images as a previous slot left them, to show that a failed load keeps them.
    void fill_images() {
        samples::fill_pattern(loaded_image, 99);
        samples::fill_pattern(working_image, 98);
    }
    void expect_images_kept() {
        SaveImage l, w;
        samples::fill_pattern(l, 99);
        samples::fill_pattern(w, 98);
        EXPECT_EQ(image_bytes(loaded_image), image_bytes(l));
        EXPECT_EQ(image_bytes(working_image), image_bytes(w));
    }
    void expect_loaded(const SaveImage& image) {
        EXPECT_EQ(image_bytes(loaded_image), image_bytes(image));
        EXPECT_EQ(image_bytes(working_image), image_bytes(image));
    }
    // The load fails with a message box, which ESC closes.
    void expect_load_fails_with(const uint8_t* message) {
        fill_images();
        key(pc98::HostKey::esc);
        EXPECT_EQ(load_slot(2, &loaded_image, &working_image), -1);
        ASSERT_EQ(waits.size(), 1u);
        const test::Planes shown = waits[0];
        EXPECT_EQ(shown, message_screen(message));
        expect_images_kept();
        EXPECT_EQ(window_stack, nullptr);
        EXPECT_TRUE(machine.files.open_files.empty());
    }
    int16_t save() {
        return save_slot(slot_names[2], reinterpret_cast<const uint8_t*>("SAVE2.old"),
                         &loaded_image, &working_image);
    }
    static Bytes with_tail(Bytes bytes, size_t n, uint8_t value) {
        bytes.insert(bytes.end(), n, value);
        return bytes;
    }
};

TEST_F(SlotFiles, CurrentDirectoryComesBeforePathAndPathGoesInOrder) {
    write(path1 / "SAVE2.ZKN", image_bytes(a));
    write(path2 / "SAVE2.ZKN", image_bytes(b));
    EXPECT_EQ(load_slot(2, &loaded_image, &working_image), 0);
    expect_loaded(a);

    fs::remove(path1 / "SAVE2.ZKN");
    EXPECT_EQ(load_slot(2, &loaded_image, &working_image), 0);
    expect_loaded(b);

    write(cwd / "SAVE2.ZKN", image_bytes(a));
    EXPECT_EQ(load_slot(2, &loaded_image, &working_image), 0);
    expect_loaded(a);
    EXPECT_TRUE(machine.files.open_files.empty());
}

TEST_F(SlotFiles, LowerCaseNameIsFound) {
    write(cwd / "save2.zkn", image_bytes(b));
    EXPECT_EQ(load_slot(2, &loaded_image, &working_image), 0);
    expect_loaded(b);
}

TEST_F(SlotFiles, LongerFileGivesItsFirstBytes) {
    write(cwd / "SAVE2.ZKN", with_tail(image_bytes(a), 500, 0xEE));
    EXPECT_EQ(load_slot(2, &loaded_image, &working_image), 0);
    expect_loaded(a);
}

TEST_F(SlotFiles, MissingFileIsNotFound) {
    write(cwd / "SAVE3.ZKN", image_bytes(a));
    expect_load_fails_with("ファイルが見つかりません "_sj);
}

TEST_F(SlotFiles, ReadOnlyFileIsNotFound) {
    write(cwd / "SAVE2.ZKN", image_bytes(a));
    make_read_only(cwd / "SAVE2.ZKN");
    expect_load_fails_with("ファイルが見つかりません "_sj);
}

// A file too short to hold a save would otherwise be filled up with another slot's
// bytes and written back so.
TEST_F(SlotFiles, ShortFileIsNotLoaded) {
    for (size_t size : {size_t(0), size_t(1), SAVE_IMAGE_SIZE - 1}) {
        SCOPED_TRACE(size);
        const Bytes all = image_bytes(a);
        write(cwd / "SAVE2.ZKN", Bytes(all.begin(), all.begin() + long(size)));
        expect_load_fails_with("読み込みに失敗しました"_sj);
        EXPECT_EQ(read(cwd / "SAVE2.ZKN").size(), size);
        waits.clear();
    }
}

TEST_F(SlotFiles, SaveWritesTheBackupAsLoadedAndTheSlotAsEdited) {
    write(cwd / "SAVE2.ZKN", with_tail(image_bytes(a), 100, 0xA5));
    ASSERT_EQ(load_slot(2, &loaded_image, &working_image), 0);
    working_image.weapons[0].power = 777;
    working_image.tail[5] ^= 0xFF;

    EXPECT_EQ(save(), 0);
    EXPECT_EQ(read(cwd / "SAVE2.old"), image_bytes(a));
    EXPECT_EQ(read(cwd / "SAVE2.ZKN"), with_tail(image_bytes(working_image), 100, 0xA5));
    EXPECT_EQ(image_bytes(loaded_image), image_bytes(a));
    EXPECT_TRUE(machine.files.open_files.empty());
    EXPECT_EQ(console_text(), "");
}

TEST_F(SlotFiles, LongerBackupKeepsItsTail) {
    write(cwd / "SAVE2.ZKN", image_bytes(a));
    write(cwd / "SAVE2.old", Bytes(3000, 0x3C));
    ASSERT_EQ(load_slot(2, &loaded_image, &working_image), 0);
    EXPECT_EQ(save(), 0);
    EXPECT_EQ(read(cwd / "SAVE2.old"), with_tail(image_bytes(a), 3000 - SAVE_IMAGE_SIZE, 0x3C));
}

TEST_F(SlotFiles, SecondSaveLeavesTheStateBeforeItInTheBackup) {
    write(cwd / "SAVE2.ZKN", image_bytes(a));
    ASSERT_EQ(load_slot(2, &loaded_image, &working_image), 0);
    working_image.weapons[1].ammo = 11;
    ASSERT_EQ(save(), 0);
    const Bytes first_edit = image_bytes(working_image);

    ASSERT_EQ(load_slot(2, &loaded_image, &working_image), 0);
    working_image.weapons[2].consumption = 22;
    ASSERT_EQ(save(), 0);
    EXPECT_EQ(read(cwd / "SAVE2.old"), first_edit);
    EXPECT_EQ(read(cwd / "SAVE2.ZKN"), image_bytes(working_image));
}

TEST_F(SlotFiles, LowerCaseSlotIsWrittenInPlace) {
    write(cwd / "save2.zkn", image_bytes(a));
    ASSERT_EQ(load_slot(2, &loaded_image, &working_image), 0);
    working_image.weapons[0].power = -5;
    EXPECT_EQ(save(), 0);
    EXPECT_EQ(cwd_files(), (std::vector<std::string>{"SAVE2.old", "save2.zkn"}));
    EXPECT_EQ(read(cwd / "save2.zkn"), image_bytes(working_image));
    EXPECT_EQ(read(cwd / "SAVE2.old"), image_bytes(a));
}

// The slot file is opened in the current directory only: a slot loaded along PATH gets
// its backup here, and the slot file's failure is told on the console.
TEST_F(SlotFiles, SlotFromPathIsBackedUpButNotWritten) {
    write(path2 / "SAVE2.ZKN", image_bytes(a));
    ASSERT_EQ(load_slot(2, &loaded_image, &working_image), 0);
    working_image.weapons[0].power = 1;
    EXPECT_EQ(save(), -1);
    EXPECT_EQ(read(cwd / "SAVE2.old"), image_bytes(a));
    EXPECT_EQ(read(path2 / "SAVE2.ZKN"), image_bytes(a));
    EXPECT_EQ(cwd_files(), std::vector<std::string>{"SAVE2.old"});
    EXPECT_EQ(console_text(), "ファイルが見つかりません (SAVE2.ZKN)");
    EXPECT_TRUE(waits.empty());
    EXPECT_TRUE(machine.files.open_files.empty());
}

TEST_F(SlotFiles, BackupThatCannotBeOpenedLeavesTheSlotAlone) {
    write(cwd / "SAVE2.ZKN", image_bytes(a));
    write(cwd / "SAVE2.old", Bytes(10, 0x42));
    make_read_only(cwd / "SAVE2.old");
    ASSERT_EQ(load_slot(2, &loaded_image, &working_image), 0);
    working_image.weapons[0].power = 1;
    key(pc98::HostKey::esc);
    EXPECT_EQ(save(), -1);
    ASSERT_EQ(waits.size(), 1u);
    const test::Planes shown = waits[0];
    EXPECT_EQ(shown, message_screen("ファイルが作成できません"_sj));
    EXPECT_EQ(read(cwd / "SAVE2.ZKN"), image_bytes(a));
    EXPECT_EQ(read(cwd / "SAVE2.old"), Bytes(10, 0x42));
    EXPECT_TRUE(machine.files.open_files.empty());
}

// A disk that takes no more than 1000 bytes of a file: the write stops part-way.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_;
    void (*previous_)(int);
};

TEST_F(SlotFiles, BackupThatCannotBeWrittenLeavesTheSlotAlone) {
    write(cwd / "SAVE2.ZKN", image_bytes(a));
    ASSERT_EQ(load_slot(2, &loaded_image, &working_image), 0);
    working_image.weapons[0].power = 1;
    key(pc98::HostKey::esc);
    {
        const FileSizeLimit limit(1000);
        EXPECT_EQ(save(), -1);
    }
    ASSERT_EQ(waits.size(), 1u);
    const test::Planes shown = waits[0];
    EXPECT_EQ(shown, message_screen("書き込みに失敗しました"_sj));
    EXPECT_EQ(read(cwd / "SAVE2.ZKN"), image_bytes(a));
    EXPECT_EQ(console_text(), "");
    EXPECT_TRUE(machine.files.open_files.empty());
}

// Each step of a save failing in turn: for the backup, then for the slot file, the DOS
// write, the new file's write and flush, its rename over the old one and the folder's
// flush. A failure on the backup is a message box and leaves the slot as it was; a
// failure on the slot file is told on the console, after a backup that holds the bytes
// as loaded. Each file is either as it was or whole (the new contents are in place only
// when no more than the folder's flush failed), and no new file is left beside them.
// Both with a first backup and with an older one to replace. The history, which the
// slot file's replacement keeps first, holds the slot as it was once that has begun.
TEST_F(SlotFiles, EveryFailingStepOfASaveLeavesWholeFiles) {
    setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
    host::keep_history(machine.files, "zkedit");
    auto kept = [this] {
        std::vector<Bytes> versions;
        for (const host::Version& v : host::list_versions(host::history_folder(), fs::canonical(cwd).string(), 2))
            versions.push_back(read(v.path));
        return versions;
    };
    struct Case {
        uint64_t failing;
        const uint8_t* message_box;   // null: the console tells it
        bool backup_written;
        bool slot_written;
    };
    const uint8_t* write_failed = "書き込みに失敗しました"_sj;
    const Case cases[] = {
        {1, write_failed, false, false}, {2, write_failed, false, false},
        {3, write_failed, false, false}, {4, write_failed, false, false},
        {5, write_failed, true, false},  {6, nullptr, true, false},
        {7, nullptr, true, false},       {8, nullptr, true, false},
        {9, nullptr, true, false},       {10, nullptr, true, true},
    };
    const Bytes older_backup(3000, 0x42);
    for (const bool first_backup : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.failing) + (first_backup ? ", first backup" : ", older backup"));
            fs::remove(cwd / "SAVE2.old");
            fs::remove_all(root / "state");
            if (!first_backup) write(cwd / "SAVE2.old", older_backup);
            write(cwd / "SAVE2.ZKN", with_tail(image_bytes(a), 10, 0x77));
            waits.clear();
            mark_console();
            ASSERT_EQ(load_slot(2, &loaded_image, &working_image), 0);
            working_image.weapons[0].power = 1;
            if (c.message_box) key(pc98::HostKey::esc);
            machine.files.fail_nth(c.failing);
            EXPECT_EQ(save(), -1);
            EXPECT_EQ(machine.files.faults.countdown, 0u);
            if (c.message_box) {
                ASSERT_EQ(waits.size(), 1u);
                const test::Planes shown = waits[0];
                EXPECT_EQ(shown, message_screen(c.message_box));
                EXPECT_EQ(console_text(), "");
            } else {
                EXPECT_TRUE(waits.empty());
                EXPECT_EQ(console_text(), "書き込みに失敗しました");
            }
            const Bytes new_backup =
                first_backup ? image_bytes(a) : with_tail(image_bytes(a), 3000 - SAVE_IMAGE_SIZE, 0x42);
            EXPECT_EQ(read(cwd / "SAVE2.old"),
                      c.backup_written ? new_backup : first_backup ? Bytes{} : older_backup);
            EXPECT_EQ(read(cwd / "SAVE2.ZKN"),
                      with_tail(image_bytes(c.slot_written ? working_image : a), 10, 0x77));
            const std::vector<std::string> with_backup = {"SAVE2.ZKN", "SAVE2.old"};
            const std::vector<std::string> without = {"SAVE2.ZKN"};
            EXPECT_EQ(cwd_files(), c.backup_written || !first_backup ? with_backup : without);
            EXPECT_EQ(kept(), c.failing > 6 ? std::vector<Bytes>{with_tail(image_bytes(a), 10, 0x77)}
                                            : std::vector<Bytes>{});
            EXPECT_TRUE(machine.files.open_files.empty());
        }
    }
    unsetenv("XDG_STATE_HOME");
}

}  // namespace
