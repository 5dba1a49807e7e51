// An agent on the Agent Client Protocol SDK (the npm project in
// tests/interop/acp, whose dist/acp.js VANTLE_ACP_SDK names) that answers a
// prompt with a burst of 2,000 message chunks at once, then goes on with a
// chunk every 20 ms until the turn is cancelled (or 30 s have passed). With
// VANTLE_AGENT_PARAGRAPH set, the burst is that many chunks and no chunk
// breaks its line: one paragraph that only grows. It
// appends what happened to VANTLE_AGENT_RECORD, one fact a line, with the
// time in milliseconds since 1970:
//   burst <ms>               the burst's chunks were all handed to the pipe
//   cancel <ms> <chunks>     session/cancel came after that many chunks
//   end <ms> <chunks> <why>  the turn ended ("cancelled" or "end_turn")
import { appendFileSync } from "node:fs";
import { Readable, Writable } from "node:stream";

const acp = await import(process.env.VANTLE_ACP_SDK);
const record = (line) => appendFileSync(process.env.VANTLE_AGENT_RECORD, `${line}\n`);
const now = () => Math.round(performance.timeOrigin + performance.now());
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const kParagraph = Number(process.env.VANTLE_AGENT_PARAGRAPH ?? 0);
const kBurst = kParagraph > 0 ? kParagraph : 2000;
// What it says: a reply as agents write one, cycled word by word.
const reply = [
    "I read the card and the `notes` first.",
    "The set-up guide skips the step that installs the command line tools, so I added it after the download section.",
    "Each command was then tried on a clean machine, and two paths that had moved are **fixed**.",
    "The steps now follow [the install guide](https://example.org/guide) in the same order.",
    "Next I will check the screenshots against the *current* settings screen.",
].join(" ").split(" ");
let sent = 0;
let said = 0;
let cancelled = false;

function chunk(client, sessionId) {
    // About 50 characters a chunk in a paragraph, a few words otherwise, as
    // agents send them; without the paragraph, about a third of the
    // sentences end one.
    const count = kParagraph > 0 ? 8 : 3;
    let text = "";
    for (let k = 0; k < count; ++k) {
        const word = reply[said++ % reply.length];
        const ends = said % reply.length === 0 || /[.]$/.test(word);
        text += word + (ends && kParagraph === 0 && said % 3 === 0 ? "\n\n" : " ");
    }
    ++sent;
    return client.notify(acp.methods.client.session.update, {
        sessionId,
        update: { sessionUpdate: "agent_message_chunk", content: { type: "text", text } },
    });
}

async function prompt(params, client) {
    cancelled = false;
    for (let i = 0; i < kBurst; ++i)
        chunk(client, params.sessionId);
    await pause(0);
    record(`burst ${now()}`);
    const until = now() + 30000;
    while (!cancelled && now() < until) {
        chunk(client, params.sessionId);
        await pause(20);
    }
    const why = cancelled ? "cancelled" : "end_turn";
    record(`end ${now()} ${sent} ${why}`);
    return { stopReason: why };
}

const stream = acp.ndJsonStream(Writable.toWeb(process.stdout), Readable.toWeb(process.stdin));
acp.agent({ name: "streaming-agent" })
    .onRequest("initialize", () => ({ protocolVersion: acp.PROTOCOL_VERSION, agentCapabilities: {} }))
    .onRequest("session/new", () => ({ sessionId: "stream-session" }))
    .onRequest("session/set_mode", () => ({}))
    .onRequest("session/prompt", (ctx) => prompt(ctx.params, ctx.client))
    .onNotification("session/cancel", () => {
        record(`cancel ${now()} ${sent}`);
        cancelled = true;
    })
    .connect(stream);
