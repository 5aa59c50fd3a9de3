#pragma once

#include <QObject>

class QSocketNotifier;

namespace tonkelin {

// The requests to end the program that come from outside it (SIGTERM, SIGINT, SIGHUP), as a
// signal of the event loop, so that the program can close as if its window were closed. At
// most one exists at a time; while it does, those requests no longer end the process at once.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received();

private:
    void drain();

    int m_fds[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace tonkelin
