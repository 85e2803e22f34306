// The event types of the controls. A stored description binds an event to
// a handler of its form by the handler's name (see THandlerTable in Form.h).
#pragma once

#include "platform/Classes.h"

#include <functional>
#include <string_view>

class TTreeNode;

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TTVExpandingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowExpansion)>;

// Sets Target to call the handler named Name of Root, which must be a form
// whose handler table lists that name for this event type; false otherwise.
bool BindHandler(TComponent& Root, std::string_view Name, TNotifyEvent& Target);
bool BindHandler(TComponent& Root, std::string_view Name, TTVExpandingEvent& Target);
