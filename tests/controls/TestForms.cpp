/*
 * Holds the forms that the form tests load: one with a full layout, one with a single button for
 * faulty descriptions. Each constructor passes its text to the loader with two tables, which tie
 * the names in the text to member functions and to component fields. The handlers only record
 * their name and sender, so a test can compare the calls afterwards.
 */
#include "TestForms.h"

// The bytes 195 and 182 are the UTF-8 form of one letter. ListBox1 comes first in the text but
// second in TabOrder, so the two orders can be told apart.
const char* const TTestForm::Layout = R"(object Form1: TTestForm
  Left = 192
  Top = 107
  Width = 696
  Height = 480
  Caption = 'Sch'#195#182'n'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  OldCreateOrder = False
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object ListBox1: TListBox
    Left = 12
    Top = 76
    Width = 150
    Height = 160
    ItemHeight = 13
    TabOrder = 1
  end
  object Button1: TButton
    Left = 12
    Top = 46
    Width = 150
    Height = 25
    Caption = 'list database'
    TabOrder = 0
    OnClick = Button1Click
  end
  object TreeView1: TTreeView
    Left = 18
    Top = 258
    Width = 161
    Height = 161
    Indent = 19
    TabOrder = 2
    OnExpanding = TreeView1Expanding
  end
end
)";

TTestForm::TTestForm(TComponent* Owner, std::string_view Text) : TForm(Owner)
{
    // The tables hold member pointers, not objects, so one static copy serves each form of the
    // class.
    static const THandlerTable Handlers = {
        Notify("Button1Click", &TTestForm::Button1Click),
        Expanding("TreeView1Expanding", &TTestForm::TreeView1Expanding),
        Notify("FormCreate", &TTestForm::FormCreate),
    };
    static const TFieldTable Fields = {
        Field("ListBox1", &TTestForm::ListBox1),
        Field("Button1", &TTestForm::Button1),
        Field("TreeView1", &TTestForm::TreeView1),
    };
    LoadFromDescription(Text, Handlers, Fields);
}

void TTestForm::Button1Click(TObject* Sender)
{
    Calls.push_back({"Button1Click", Sender});
}

void TTestForm::TreeView1Expanding(TObject* Sender, TTreeNode*, bool&)
{
    Calls.push_back({"TreeView1Expanding", Sender});
}

void TTestForm::FormCreate(TObject* Sender)
{
    Calls.push_back({"FormCreate", Sender});
    // Records what is bound at the moment of the call; checking later could not show whether
    // OnCreate came too early.
    ReadyAtCreate = ListBox1 && Button1 && TreeView1 && Button1->OnClick && TreeView1->OnExpanding;
}

TOneButtonForm::TOneButtonForm(std::string_view Text) : TForm(nullptr)
{
    // TreeExpanding is registered as an expanding handler, so a description can bind it to OnClick
    // and provoke a type mismatch.
    static const THandlerTable Handlers = {
        Notify("Button1Click", &TOneButtonForm::Button1Click),
        Expanding("TreeExpanding", &TOneButtonForm::TreeExpanding),
    };
    static const TFieldTable Fields = {Field("Button1", &TOneButtonForm::Button1)};
    LoadFromDescription(Text, Handlers, Fields);
}
