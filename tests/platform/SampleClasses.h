// Small classes with property tables, shaped like the program's own: a
// form that owns controls, nested owned objects, enumerations, events and a
// secret that is never written.
#pragma once

#include "platform/StoredDescription.h"

#include <array>
#include <cstdint>
#include <vector>

namespace sample {

// The names of components whose Loaded ran, in call order.
inline std::vector<String> LoadedLog;

class TFont : public TPersistent {
public:
    String Name = "Sans";
    std::int32_t Height = -11;
    bool Bold = false;

    std::string_view ClassName() const override { return "TFont"; }
    TPropTable Published() const override;
    void Assign(const TPersistent* Source) override;
};

enum TColor : std::uint8_t { clNone, clBtnFace, clWindow };
inline constexpr std::array<std::string_view, 3> ColorNames{"clNone", "clBtnFace", "clWindow"};

class TStyle : public TPersistent {
public:
    TFont Font;
    TColor Color = clBtnFace;

    std::string_view ClassName() const override { return "TStyle"; }
    TPropTable Published() const override;
};

class TControl : public TComponent {
public:
    using TComponent::TComponent;

    String Caption;
    std::int32_t Left = 0;
    std::uint32_t Tag = 7;
    bool Visible = true;
    TColor Color = clNone;
    String Secret;
    TFont Font;
    String OnClick; // name of the bound handler
    int FontWrites = 0; // calls of the Font property's setter

    std::string_view ClassName() const override { return "TControl"; }
    TPropTable Published() const override;
    void Loaded() override { LoadedLog.push_back(Name()); }
};

class TForm : public TComponent {
public:
    using TComponent::TComponent;

    String Caption;
    std::int32_t Left = 0;
    TStyle Style;
    String OnCreate;

    std::string_view ClassName() const override { return "TForm"; }
    TPropTable Published() const override;
    void Loaded() override { LoadedLog.push_back(Name()); }

    // The handlers an event can be bound to.
    static bool HasHandler(std::string_view Name) { return Name == "FormCreate" || Name == "ButtonClick"; }
};

// Makes TControl known to ReadComponent.
void RegisterClasses();

} // namespace sample
