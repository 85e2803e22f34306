// Stored descriptions: the text form that names a component, its settings
// and the components it owns, as in
//
//   object Form1: TForm1
//     Caption = 'Form1'
//     Font.Height = -11
//     OnCreate = FormCreate
//     object Button1: TButton
//       Caption = 'list database'
//     end
//   end
//
// A value is an identifier, an integer, False or True, or text: quoted
// pieces ('' stands for one quote) and #NNN byte codes joined without
// blanks, so that any byte string can be carried.
#pragma once

#include "platform/Properties.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct TDescSetting {
    String Path; // property name, or names joined by '.' into owned objects
    TStoredValue Value;
    int Line = 0;
};

struct TDescObject {
    String Name;
    String ClassName;
    int Line = 0;
    std::vector<TDescSetting> Settings;
    std::vector<TDescObject> Children;
};

// A description that cannot be read; what() is "line N: <what>".
class EReadError : public std::runtime_error {
public:
    EReadError(int Line, const std::string& What);
    int Line() const { return FLine; }

private:
    int FLine;
};

// Objects nest at most this deep in a description.
inline constexpr int MaxDescriptionDepth = 64;

TDescObject ParseDescription(std::string_view Text);
String WriteDescription(const TDescObject& Desc);

// Applies Desc.Settings to Obj. A dotted path is followed through Object
// properties straight into the owned object (its setter and Assign play no
// part). Event settings are bound against Root; with no Root they are an
// error. Every setting is checked before any is applied, and events are
// bound before values are set, so a rejected description leaves the values
// of Obj unchanged.
void ApplySettings(TPersistent& Obj, const TDescObject& Desc, TComponent* Root);

// The settings of C that its property tables mark as stored, nested objects
// flattened into dotted paths, in table order; and, as children, those of
// every component it owns, in ownership order.
TDescObject DescribeComponent(const TComponent& C);

using TComponentFactory = TComponent* (*)(TComponent* Owner);
// Makes ClassName known to ReadComponent; a later call replaces the factory,
// and a null factory forgets the class.
void RegisterComponentClass(std::string_view ClassName, TComponentFactory Factory);

// Reads Desc into Root, whose class must be Desc.ClassName: names Root and
// applies its settings; then, for every nested object in stored order,
// creates a component of the registered class owned by Root, names it,
// applies its settings and calls OnChild when given; finally calls Loaded
// on every created component and on Root. On an error the components
// created so far are destroyed and the EReadError is passed on.
void ReadComponent(TComponent& Root, const TDescObject& Desc,
                   const std::function<void(TComponent&, const TDescObject&)>& OnChild = {});
