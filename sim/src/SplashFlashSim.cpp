/*
 * Builds the boot-picture side of a unit on disk: the pictures, a sync stub and a flashcp script
 * that replays prepared progress text. The text is made first as plain lines, which installFlashcp
 * then turns into shell commands, so a caller can also supply lines of its own. The object holds
 * nothing but the root; calls are read back from the stubs' logs under it, so another object on
 * the same root sees them too.
 */
#include "SplashFlashSim.h"

#include "StubTool.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <algorithm>

namespace sim {

const char *const SplashFlashSim::kFlashcp = "/usr/sbin/flashcp";
const char *const SplashFlashSim::kSync = "/bin/sync";

namespace {
// The pictures are small: they only have to exist and differ per model.
constexpr int kWidth = 160;
constexpr int kHeight = 120;

QByteArray shellQuote(const QByteArray &text)
{
    // A single-quoted shell string cannot contain a single quote, so each one closes the string,
    // adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    QByteArray quoted = text;
    quoted.replace('\'', "'\\''");
    return '\'' + quoted + '\'';
}
} // namespace

SplashFlashSim::SplashFlashSim(const QString &root) : m_root(root)
{
}

QStringList SplashFlashSim::modelIds()
{
    return {QStringLiteral("ZOL3"), QStringLiteral("DEVEVADE2"), QStringLiteral("NUVA-LUMO2"),
        QStringLiteral("NUVA-ZOL3")};
}

QString SplashFlashSim::picturePath(const QString &modelId)
{
    return QStringLiteral("/usr/local/veltrin/img/%1-u-boot.bmp").arg(modelId);
}

bool SplashFlashSim::drawPictures() const
{
    const QStringList ids = modelIds();
    for (int i = 0; i < ids.size(); ++i) {
        const QString path = m_root + picturePath(ids.at(i));
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return false;
        // A dark ground with a band whose colour and height tell the models
        // apart.
        QImage image(kWidth, kHeight, QImage::Format_RGB888);
        image.fill(QColor(16, 16, 24));
        // Index 0 gives hue 0 and 10 rows, index 3 gives hue 270 and 34 rows, from row 40 to 73. A
        // fifth model would wrap round to hue 0 and differ by height alone.
        const QColor band = QColor::fromHsv((i * 90) % 360, 200, 220);
        const int top = kHeight / 3;
        const int height = 10 + 8 * i;
        for (int y = top; y < top + height && y < kHeight; ++y)
            for (int x = 16; x < kWidth - 16; ++x)
                image.setPixelColor(x, y, band);
        if (!image.save(path, "BMP"))
            return false;
    }
    return true;
}

QList<QByteArray> SplashFlashSim::progressLines(int blocks)
{
    QList<QByteArray> lines;
    const int kib = blocks * 128;
    // For 64 blocks the erase lines report 1 (1%), 32 (50%) and 64 (100%). With 2 blocks the half
    // equals the first step, and unique drops the repeat because the two stand side by side.
    QList<int> steps{1, blocks / 2, blocks};
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    for (const int block : std::as_const(steps)) {
        if (block < 1 && blocks > 0)
            continue;
        const int percent = blocks > 0 ? block * 100 / blocks : 100;
        lines << QByteArray("Erasing blocks: ") + QByteArray::number(block) + '/' + QByteArray::number(blocks) + " ("
                + QByteArray::number(percent) + "%)";
    }
    // Written and verified amounts in the form the front end reads.
    for (const int part : {2, 1}) {
        // Part 2 comes first, so the amounts rise: 64 blocks are 8192 KiB, told as 4096k (50%) and
        // then 8192k (100%).
        lines << "Writing data: " + QByteArray::number(kib / part) + "k/0k (" + QByteArray::number(100 / part) + "%)";
    }
    for (const int part : {2, 1}) {
        lines << "Verifying data: " + QByteArray::number(kib / part) + "k/0k (" + QByteArray::number(100 / part)
                + "%)";
    }
    lines << QByteArrayLiteral("flashcp: all blocks written and verified");
    return lines;
}

bool SplashFlashSim::installFlashcp(const QList<QByteArray> &lines, int exitCode, int pauseMs) const
{
    QByteArray body;
    const QByteArray pause = "sleep " + QByteArray::number(pauseMs / 1000.0, 'f', 3) + "\n";
    // Each line is passed as an argument to a fixed printf format, so the percent signs in the
    // progress text are printed as they are. The default 20 ms becomes "sleep 0.020", and the
    // eight lines of a 64-block run take at least 160 ms.
    for (const QByteArray &line : lines)
        body += "printf '%s\\n' " + shellQuote(line) + "\n" + pause;
    // The exit status takes effect after the whole body, so a run told to fail still prints all
    // its lines first.
    return StubTool::installScript(m_root, QString::fromLatin1(kFlashcp), body, {}, exitCode);
}

bool SplashFlashSim::install(int blocks, int exitCode) const
{
    // The first step to fail skips the rest, and what was already written stays.
    return drawPictures() && StubTool::install(m_root, QString::fromLatin1(kSync))
        && installFlashcp(progressLines(blocks), exitCode);
}

QList<QStringList> SplashFlashSim::flashcpCalls() const
{
    return StubTool::calls(m_root, QString::fromLatin1(kFlashcp));
}

QList<QStringList> SplashFlashSim::syncCalls() const
{
    return StubTool::calls(m_root, QString::fromLatin1(kSync));
}

} // namespace sim
