#pragma once
// An interaction port driven by a script, for tests: it records every text it
// is shown and answers questions and file choosers from queues, in turn.
#include "core/lists/CTableau.h"
#include "core/port/CUserInteractionNC.h"

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace nc {

class CScriptedInteractionNC : public CUserInteractionNC {
public:
    struct Shown {
        std::string text;
        std::string caption;
        bool question = false;
    };

    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon) override {
        shown.push_back({text, caption, false});
    }
    Answer Ask(const std::string& text, const std::string& caption, Buttons, MessageIcon) override {
        shown.push_back({text, caption, true});
        if (answers.empty()) throw std::logic_error("unscripted question: " + text);
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::string> ChooseFile(const FileDialogRequest& request) override {
        fileRequests.push_back(request);
        if (files.empty()) throw std::logic_error("unscripted file chooser");
        auto f = files.front();
        files.pop_front();
        return f;
    }
    // Each scripted dialog answer looks at (and may fill) the model and returns OK or Cancel.
    bool RunDialog(CDialogModel& model) override {
        dialogsShown.push_back(typeid(model).name());
        if (dialogs.empty())
            throw std::logic_error(std::string("unscripted dialog: ") + typeid(model).name());
        auto d = dialogs.front();
        dialogs.pop_front();
        return d(model);
    }
    // Every list handed to the preview is kept, table and counts.
    bool ShowInPreview(const CPreviewListNC& list) override {
        previews.push_back({*list.table, list.columns, list.rows});
        return true;
    }
    void BeginWait() override { ++waitDepth, ++waitCount; }
    void EndWait() override { --waitDepth; }
    void ProgressStart(const std::string& caption, const std::string& table, int64_t total,
                       ProgressUnit unit) override {
        progressStarts.push_back({caption, table, total, unit});
        progressDone.clear();
    }
    // Every step reaches the script; it answers Stop at step stopAtStep (counted from 1 per progress).
    bool ProgressStep(int64_t done) override {
        progressDone.push_back(done);
        return stopAtStep <= 0 || static_cast<int64_t>(progressDone.size()) < stopAtStep;
    }
    void ProgressEnd() override { ++progressEnds; }
    void ProgressRemaining(const std::string& text) override { remainingTexts.push_back(text); }
    int ProgressIntervalMs() const override { return 0; }

    // Texts of the message boxes and questions, in order.
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& s : shown)
            out.push_back(s.text);
        return out;
    }
    std::string LastText() const { return shown.empty() ? std::string() : shown.back().text; }

    std::vector<Shown> shown;
    std::deque<Answer> answers;
    std::deque<std::optional<std::string>> files;
    std::vector<FileDialogRequest> fileRequests;
    std::deque<std::function<bool(CDialogModel&)>> dialogs;
    std::vector<std::string> dialogsShown;
    struct Preview {
        CTableau table;
        int columns = 0;
        int rows = 0;
    };
    std::vector<Preview> previews;
    int waitDepth = 0;
    int waitCount = 0;

    struct ProgressStarted {
        std::string caption;
        std::string table;
        int64_t total = 0;
        ProgressUnit unit = ProgressUnit::Records;
    };
    std::vector<ProgressStarted> progressStarts;
    std::vector<int64_t> progressDone; // the steps of the latest progress
    std::vector<std::string> remainingTexts;
    int progressEnds = 0;
    int64_t stopAtStep = 0; // 0: never stop
};

} // namespace nc
