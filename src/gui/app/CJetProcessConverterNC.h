#pragma once
// Converts Jet files in a child process, the command-line tool's convert command, so that a
// file that crashes or hangs the reader ends only that process. Progress comes on a pipe;
// Stop ends the child.
#include "core/db/JetFilesNC.h"

#include <QString>

namespace nc {

class CJetProcessConverterNC : public CJetConverterNC {
public:
    explicit CJetProcessConverterNC(QString toolPath) : m_tool(std::move(toolPath)) {}
    COutcomeNC Convert(CUserInteractionNC& port, const std::string& jetPath,
                       const std::string& target) override;

    // The command-line tool beside the program (installed or in the build tree), else on PATH.
    static QString DefaultToolPath();

private:
    COutcomeNC RunChild(CUserInteractionNC& port, const std::string& jetPath, const std::string& target);

    QString m_tool;
};

} // namespace nc
