// The texts of the getting-started cards and their markdown files.

#include "BoardStore.h"

namespace vantle {

namespace {

// The raw string starts right after its opening parenthesis, so the heading is the file's first
// line. A closing parenthesis directly followed by a double quote would end the literal, so new
// text must not contain that pair. The port, the command and the tool names are plain text here,
// tied to nothing in the server's code: a change there has to be repeated by hand. The token
// placeholder also reaches the seed as written.
const char* const claudeBody = R"(# Getting started with Claude

vantle has a built-in MCP server: Claude Code (and Claude Chat, with cloud sync) reads and writes this board through it.

## Connect Claude Code

The local server listens at `http://localhost:19840/mcp`. vantle adds it to Claude Code for you; by hand it is:

```
claude mcp add --transport http --scope user vantle-local http://localhost:19840/mcp --header "Authorization: Bearer <token>"
```

Your data stays on this computer: Claude reads the local SQLite database through the server.

## Things to try

- **"Add these tasks to my board"** — Claude calls `create_task`
- **"Push our decisions to vantle"** — Claude calls `save_decision`
- **"What's on my board?"** — Claude calls `get_board_summary`

## Connect Claude Chat (optional)

Sign in, turn on cloud sync, then add the cloud endpoint with the API token from Profile → Claude Chat. Claude Chat then has the same tools from anywhere.)";

// The heading repeats the `fileTitle` of seed "1" below, as the other two bodies do for theirs;
// change each pair together.
const char* const contextBody = R"(# How task context works

When you pick up a card in Claude, vantle sends Claude the card's title, its description and every linked file.

Good things to attach:

- Background decisions
- Acceptance criteria
- Links to relevant files or docs
- Notes from previous sessions

Drop a file into the card from the inspector, or tag any file in the file browser.)";

// The button name "Get tasks" also stands in the description of seed "2", so renaming the button
// touches both texts.
const char* const granolaBody = R"(# Getting started with Granola

vantle turns the commitments made in your Granola meetings into cards.

## One-time setup

1. Install Granola and sign in there.
2. In vantle, open Profile → Granola and connect.
3. Transcripts are read from the Granola app on this computer.

## Scan for tasks

Click **Get tasks** in the top bar. Commitments from your recent meetings land in the Inbox for triage.

## Links to the source

Each scanned card gets its meeting transcript linked as a markdown file, so Claude can read the full context.)";

} // namespace

// The list is a function-local static: built on the first call, then shared by later ones, so the
// returned reference stays valid until the program's statics are destroyed.
const QList<BoardStore::FirstTimeSeed>& BoardStore::firstTimeSeeds() {
    using Picker = FirstTimeSeed::ColumnPicker;
    // The braces fill FirstTimeSeed in the order its fields are declared: slug, title,
    // description, column, tag name, tag colour, file name, file title, file body. Apart from the
    // column these are all strings, so two swapped values would still compile and end up in the
    // wrong place. The bodies are narrow strings with characters beyond ASCII, such as the dashes
    // and arrows, hence fromUtf8(). Each seed picks a different column, so the examples are spread
    // over the board.
    static const QList<FirstTimeSeed> seeds{
        {QStringLiteral("0"), QStringLiteral("Push tasks from Claude to this board"),
         QStringLiteral("Try asking Claude: \"Push our decisions to vantle\" or \"Add these tasks to my board\" "
                        "\u2014 it'll create cards here automatically."),
         Picker::todo, QStringLiteral("claude"), QStringLiteral("#60a5fa"),
         QStringLiteral("getting-started-with-claude.md"), QStringLiteral("Getting started with Claude"),
         QString::fromUtf8(claudeBody)},
        {QStringLiteral("1"), QStringLiteral("Pick up a task from this board in Claude"),
         QStringLiteral("Say \"Pick up the [task name] card\" in Claude \u2014 it'll load the full context so you "
                        "can get straight to work."),
         Picker::inProgress, QStringLiteral("context"), QStringLiteral("#fb923c"),
         QStringLiteral("how-task-context-works.md"), QStringLiteral("How task context works"),
         QString::fromUtf8(contextBody)},
        {QStringLiteral("2"), QStringLiteral("Scan a meeting to find commitments"),
         QStringLiteral("Connect Granola and click \"Get tasks\" \u2014 vantle scans your recent meetings and turns "
                        "commitments into cards."),
         Picker::review, QStringLiteral("granola"), QStringLiteral("#34d399"),
         QStringLiteral("getting-started-with-granola.md"), QStringLiteral("Getting started with Granola"),
         QString::fromUtf8(granolaBody)},
    };
    return seeds;
}

} // namespace vantle
