#pragma once

#include <QByteArray>

#include "platform/display/display_choice.h"

namespace tonkelin {

// Held while the toolkit starts (the application object's construction). A start that cannot
// reach the windowing system, which the toolkit answers with an abort, ends the program with
// one line on standard error and exit status 1 instead. The toolkit's own messages meanwhile
// are held back; they are passed on as usual once it has started.
class ToolkitStartWatch {
public:
    // `platform`: the toolkit platform asked for, empty for the toolkit's own choice.
    ToolkitStartWatch(DisplaySystem system, QByteArray platform);
    // The toolkit has started: its messages go their usual way again.
    void started();
    ~ToolkitStartWatch();
    ToolkitStartWatch(const ToolkitStartWatch&) = delete;
    ToolkitStartWatch& operator=(const ToolkitStartWatch&) = delete;
};

// The one line, on standard error.
void reportNoDisplay(const QString& line);

}  // namespace tonkelin
