#pragma once
// What the start bench reads off a window: the wall-clock time of its first painted
// frame, and the process's resident memory a second after it started.
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>

// Prints "frame <µs since the epoch>" once `window` has painted and flushed its first
// frame, then "rss <KiB>" a second after start, and quits; with ORGLIST_FRAME_ONLY set,
// at the first frame, for a profile of the start alone.
class FirstFrame : public QObject {
public:
    explicit FirstFrame(QWidget& window)
    {
        window.installEventFilter(this);
        QTimer::singleShot(1000, [] {
            QFile status(QStringLiteral("/proc/self/status"));
            status.open(QIODevice::ReadOnly);
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmRSS:"))
                    std::printf("rss %s\n", line.mid(6).trimmed().split(' ').first().constData());
            std::fflush(stdout);
            QApplication::exit(0);
        });
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // After this pass of painting, which ends with the flush to the screen.
            QTimer::singleShot(0, [] {
                const auto now = std::chrono::system_clock::now().time_since_epoch();
                std::printf("frame %lld\n",
                            static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
                std::fflush(stdout);
                if (qEnvironmentVariableIsSet("ORGLIST_FRAME_ONLY"))
                    QApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool seen_ = false;
};
