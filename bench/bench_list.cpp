// Fills a list with 100,000 rows of 8 columns, the size of a large journal,
// and paints it once offscreen. Prints the time and the memory it took.
#include "BenchSize.h"
#include "controls/rbc_listCore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <cstdio>

namespace {

// Resident memory of the process in kB.
long residentKB()
{
    // Linux keeps this file; where it can't be opened the result is -1, and the memory line in
    // main then shows a difference of 0.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The cells of row i, like those of a journal entry.
QStringList texts(int i)
{
    // Row 13 gives "2024-02-14"; the day stops at 28, so the date exists in every month.
    return {QStringLiteral("2024-%1-%2").arg(1 + i % 12, 2, 10, QChar('0')).arg(1 + i % 28, 2, 10, QChar('0')),
            QStringLiteral("Category %1").arg(i % 40),
            QStringLiteral("Journal entry number %1 with some words of text").arg(i),
            QStringLiteral("Continuing"),
            QString::number(i % 250),
            QStringLiteral("mg"),
            QStringLiteral("%1 notes").arg(i % 5),
            QString::number(1000000 + i)};
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, which loads its platform plugin when constructed; no
    // display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int kRows = benchsize::rows(100000);
    constexpr int kColumns = 8;

    rbc_listCore list;
    list.setColumnCount(kColumns);
    list.setHeadings({"Date", "Category", "Description", "Stop", "Value", "Unit", "Notes", "Id"});
    list.setMultipleSelection(true);
    // Rows 3, 10, 17 and so on get a colour, the others 0.
    list.on_coreRowColour = [](int, int row) -> quint32 { return row % 7 == 3 ? 0xFFD0D0 : 0; };
    list.resize(1000, 700);
    list.show();
    QCoreApplication::processEvents();

    // Read once the empty list is shown, so the difference leaves out Qt's own start.
    const long before = residentKB();
    QElapsedTimer clock;
    // For comparison: making the same texts without a list.
    clock.start();
    // Counts cells, eight a row: 800,000 for 100,000 rows.
    qsizetype made = 0;
    for (int i = 0; i < kRows; ++i) made += texts(i).size();
    const qint64 textMs = clock.elapsed();

    clock.restart();
    for (int i = 0; i < kRows; ++i) {
        // The texts are made inside the timed loop, so fillMs includes about textMs of work that
        // isn't the list's.
        list.addRow(texts(i), i);
    }
    const qint64 fillMs = clock.elapsed();

    clock.restart();
    const QImage image = list.grab().toImage();
    const qint64 paintMs = clock.elapsed();
    // The grabbed image is still held here, so its pixels count towards the list's memory.
    const long after = residentKB();

    std::printf("bench_list: %d rows x %d columns\n", list.rowCount(), list.columnCount());
    std::printf("  fill  (addRow per row, texts made on the way): %lld ms\n", static_cast<long long>(fillMs));
    std::printf("  (making the %lld texts alone: %lld ms)\n", static_cast<long long>(made),
                static_cast<long long>(textMs));
    std::printf("  paint (offscreen, %dx%d): %lld ms\n", image.width(), image.height(),
                static_cast<long long>(paintMs));
    std::printf("  total: %lld ms\n", static_cast<long long>(fillMs + paintMs));
    std::printf("  memory: %.1f MB for the list (resident %.1f MB in all)\n", (after - before) / 1024.0,
                after / 1024.0);
    return 0;
}
