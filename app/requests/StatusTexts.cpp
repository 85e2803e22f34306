/*
 * Builds the sentences that tell of a request while it runs and after it has ended. RunningText
 * chooses by phase and then by kind; FinishedText takes the words for the outcome from OutcomeText
 * and adds a note when the session was opened anew. Searches have wording of their own, while
 * other kinds take their nouns from KindTraits. The functions keep no state, so the same request
 * and result give the same text.
 */
#include "app/requests/StatusTexts.h"

#include "connection/Find.h"
#include "platform/controls/DisplayText.h"

#include <array>

namespace {

// A reason may quote a name the server was given; it is cut longer than a
// name, but cut all the same.
constexpr qsizetype kReasonLength = 512;

// `db` or `db`.`table`: what the listing is of.
QString Subject(const TListingRequest& Request)
{
    // A listing of Nothing gives an empty string, which WhatIsListed and ListedText test to leave
    // out the " of ..." or " in ..." part.
    switch (KindTraits(Request.Kind).Subject) {
    case TListingSubject::Nothing:
        break;
    case TListingSubject::Database:
        return QuotedName(Request.Database);
    case TListingSubject::Table:
        return QuotedName(Request.Database) + '.' + QuotedName(Request.Table);
    }
    return {};
}

// "tables of `shop`", "databases".
QString WhatIsListed(const TListingRequest& Request)
{
    const QString Of = Subject(Request);
    return QString(KindTraits(Request.Kind).Listed) + (Of.isEmpty() ? QString() : " of " + Of);
}

// Ends Text with a full stop, unless it ends with one already.
QString Sentence(QString Text)
{
    // Lets another sentence follow a reason whether or not the server ended it with a full stop.
    if (!Text.endsWith('.'))
        Text += '.';
    return Text;
}

QString SecondsText(double Seconds)
{
    return QString::number(Seconds, 'f', 2) + " s";
}

QString ReasonText(const TFailure& Failure)
{
    return DisplayCut(Failure.Reason, kReasonLength);
}

QString ListedText(const TListingRequest& Request, const TListingResult& Result)
{
    const TListingKindTraits& Words = KindTraits(Request.Kind);
    // None, one and several each have their own form: "No tables", "1 table", "12,345 tables".
    const std::size_t Count = ListedCount(Request.Kind, Result);
    const QString Counted = Count == 0   ? "No " + QString(Words.Many)
                            : Count == 1 ? "1 " + QString(Words.One)
                                         : DisplayCount(static_cast<long long>(Count)) + ' ' + Words.Many;
    const QString Of = Subject(Request);
    return Counted + (Of.isEmpty() ? QString() : ' ' + QString(Words.Relation) + ' ' + Of) + ", " +
           SecondsText(Result.Elapsed.count());
}

// What a search looks for, between curly quotes.
QString SearchedText(const TListingRequest& Request)
{
    // A request without Found reads as an empty search text here and as nothing found in
    // FoundCount.
    const String Text = Request.Found ? Request.Found->Query().Text : String();
    return QChar(0x201C) + DisplayName(Text) + QChar(0x201D);
}

QString FoundCount(const TListingRequest& Request)
{
    const auto Count = static_cast<long long>(Request.Found ? Request.Found->Count() : 0);
    // "Nothing" is capitalised because it can open the finished text; callers that use it in
    // mid-sentence lower it, which leaves digits as they are.
    return Count == 0 ? QStringLiteral("Nothing") : DisplayCount(Count);
}

QString SearchFinishedText(const TListingRequest& Request, const TListingResult& Result)
{
    switch (Result.Outcome) {
    case TRequestOutcome::Cancelled:
        return "The search for " + SearchedText(Request) + " was cancelled; " + FoundCount(Request).toLower() +
               " found.";
    case TRequestOutcome::Listed:
        return FoundCount(Request) + " found for " + SearchedText(Request) + ", " + SecondsText(Result.Elapsed.count());
    // Both leave the switch for the failure text below, though OutcomeText keeps LoginFailed to
    // itself.
    case TRequestOutcome::Failed:
    case TRequestOutcome::LoginFailed:
        break;
    }
    QString Text = "find " + SearchedText(Request) + ": " + ReasonText(Result.Failure);
    if (Result.SessionEnded)
        Text = Sentence(Text) + " The connection is closed; the next request logs in again.";
    return Text;
}

} // namespace

QString QuotedName(const String& Name)
{
    return '`' + DisplayName(Name) + '`';
}

QString TargetText(const TLoginTarget& Target)
{
    // The port is left out here, as a local socket is not reached through one.
    if (IsLocalSocketHost(Target.Host))
        return QStringLiteral("localhost");
    const QString Host = DisplayName(Target.Host);
    const QString Port = QString::number(Target.Port);
    // A colon in the host marks an IPv6 address, whose last group would otherwise run into the
    // port: fe80::1 and 3307 give [fe80::1]:3307.
    return Host.contains(':') ? '[' + Host + "]:" + Port : Host + ':' + Port;
}

QString RunningText(const TListingRequest& Request, TRequestPhase Phase, const TLoginTarget& Target)
{
    // Tested before the kind, so that a search still logging in says so too.
    if (Phase == TRequestPhase::LoggingIn)
        return "Logging in to " + TargetText(Target) + QChar(0x2026);
    if (Request.Kind == TListingKind::Find)
        return "Searching the catalogue for " + SearchedText(Request) + QChar(0x2026) + ' ' +
               FoundCount(Request).toLower() + " found";
    return "Listing the " + WhatIsListed(Request) + QChar(0x2026);
}

// How a request ended, without a word of reconnecting.
static QString OutcomeText(const TListingRequest& Request, const TListingResult& Result, const TLoginTarget& Target)
{
    // A search whose login failed takes the common text below, which names the server instead of
    // the words searched for.
    if (Request.Kind == TListingKind::Find && Result.Outcome != TRequestOutcome::LoginFailed)
        return SearchFinishedText(Request, Result);
    switch (Result.Outcome) {
    case TRequestOutcome::Cancelled:
        return "Listing the " + WhatIsListed(Request) + " was cancelled.";
    case TRequestOutcome::LoginFailed:
        return "log in to " + TargetText(Target) + ": " + ReasonText(Result.Failure);
    case TRequestOutcome::Listed:
        return ListedText(Request, Result);
    case TRequestOutcome::Failed:
        break;
    }
    const QString Text = "list " + WhatIsListed(Request) + ": " + ReasonText(Result.Failure);
    if (!Result.SessionEnded)
        return Text;
    return Sentence(Text) + " The connection is closed; the next request logs in again.";
}

QString FinishedText(const TListingRequest& Request, const TListingResult& Result, const TLoginTarget& Target,
                     bool Reconnected)
{
    const QString Text = OutcomeText(Request, Result, Target);
    // A cancelled request and a failed login keep their plain text, whatever Reconnected says.
    if (!Reconnected || Result.Outcome == TRequestOutcome::Cancelled || Result.Outcome == TRequestOutcome::LoginFailed)
        return Text;
    const QString Note = (Result.Retried ? "the connection was lost; reconnected to " : "reconnected to ") +
                         TargetText(Target);
    // A failure opens with what failed and carries the note behind it in brackets, so the note
    // stays in lower case there.
    if (Result.Outcome == TRequestOutcome::Failed)
        return Text + " (" + Note + ')';
    // Here the note comes first and needs a capital: "reconnected to localhost" becomes
    // "Reconnected to localhost. 12 tables in `shop`, 0.02 s".
    return Note[0].toUpper() + Note.mid(1) + ". " + Text;
}
