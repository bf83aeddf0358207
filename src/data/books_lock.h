#pragma once
// The lock of the embedded books of a home folder, between the programs of
// this installation. Every program that has fw.db open holds it shared; a
// restore holds it alone while it puts another file in place of fw.db, and
// the making of a new installation while it sets the folder up. A program
// that opened fw.db at that moment would keep working on the file that was
// replaced, or on one half made.
//
// The lock is the folder's own (flock on the folder), never a lock on fw.db:
// a second file handle on fw.db in this process would drop the locks SQLite
// keeps on it when it closes. Inside one program the holders are counted:
// its second connections share what its first one holds.
#include <QString>

namespace yx {

class BooksLock {
public:
    BooksLock() = default;
    ~BooksLock() { release(); }
    BooksLock(BooksLock &&o) noexcept;
    BooksLock &operator=(BooksLock &&o) noexcept;
    BooksLock(const BooksLock &) = delete;
    BooksLock &operator=(const BooksLock &) = delete;

    // Shares the books of folder with the other programs that use them;
    // waits up to waitMs while one holds them alone. A folder that is not
    // there (or cannot be read) has nothing to share: held at once.
    static BooksLock shared(const QString &folder, int waitMs);
    // Holds the books of folder alone: waits up to waitMs for the other
    // programs to let go. Never while this program has them open itself.
    static BooksLock exclusive(const QString &folder, int waitMs);

    bool held() const { return !m_key.isEmpty(); }
    void release();

private:
    QString m_key;
    bool m_exclusive = false;
};

// How long a program waits for the books another one holds alone.
constexpr int kBooksWaitMs = 60000;

// "数据正在由其他程序初始化或恢复,请稍后再试!"
QString BooksBusyText();

} // namespace yx
