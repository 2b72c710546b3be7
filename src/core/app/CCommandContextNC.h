#pragma once
// What every command of the program works with: the port it speaks to the user
// through, the settings store, the document of the data views (if the command
// runs in one) and the view it came from, which is not told of its own change.
namespace nc {

class CNerivoCollectionsDoc;
class CSettingsStoreNC;
class CUserInteractionNC;
class CViewNC;

struct CCommandContextNC {
    CUserInteractionNC& port;
    CSettingsStoreNC& settings;
    CNerivoCollectionsDoc* doc = nullptr;
    CViewNC* sender = nullptr;
};

} // namespace nc
