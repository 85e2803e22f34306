/*
 * Searches the class's table in order; the first exact, case-sensitive match wins.
 */
#include "platform/Properties.h"

const TPropInfo* FindProperty(const TPersistent& Obj, std::string_view Name)
{
    for (const TPropInfo& Prop : Obj.Published())
        if (Prop.Name == Name)
            return &Prop;
    return nullptr;
}
