#include "platform/display/toolkit_start_watch.h"

#include <QList>
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace tonkelin {

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

struct Watch {
    DisplaySystem system;
    QByteArray platform;
    QtMessageHandler previous = nullptr;
    QList<HeldMessage> held;
};

// The one watch while the toolkit starts: a message handler has no room for a pointer.
Watch* g_watch = nullptr;

void watchMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        bool noAnswer = false;
        for (const HeldMessage& m : g_watch->held)
            noAnswer |= m.text.contains(QLatin1String("connect")) ||
                        m.text.contains(QLatin1String("wl_display"));
        const QString why = noAnswer ? unreachableDisplay(g_watch->system, g_watch->platform)
                                     : unstartedPlatform(g_watch->system, g_watch->platform);
        reportNoDisplay(why);
        // The toolkit is half started and other threads run: nothing is torn down.
        std::_Exit(EXIT_FAILURE);
    }
    g_watch->held.append({type, context.category ? context.category : "", text});
}

}  // namespace

ToolkitStartWatch::ToolkitStartWatch(DisplaySystem system, QByteArray platform) {
    g_watch = new Watch{std::move(system), std::move(platform), nullptr, {}};
    g_watch->previous = qInstallMessageHandler(watchMessages);
}

ToolkitStartWatch::~ToolkitStartWatch() {
    started();
}

void ToolkitStartWatch::started() {
    if (!g_watch) return;
    qInstallMessageHandler(g_watch->previous);
    for (const HeldMessage& m : g_watch->held) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
        g_watch->previous(m.type, context, m.text);
    }
    delete g_watch;
    g_watch = nullptr;
}

void reportNoDisplay(const QString& line) {
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

}  // namespace tonkelin
