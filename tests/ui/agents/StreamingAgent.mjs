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
const words = ["Reading", "the", "*card*", "and", "the", "`notes`", "first,", "then", "**fixing**", "docs"];
let sent = 0;
let cancelled = false;

function chunk(client, sessionId) {
    // Now and then a link, as replies carry them.
    const link = sent % 97 === 5 ? " see [the guide](https://example.org/guide)" : "";
    // About 50 characters a chunk in a paragraph, as agents send them.
    const count = kParagraph > 0 ? 5 : 2;
    const said = Array.from({ length: count }, (_, k) => words[(sent + k * 3) % words.length]).join(" ");
    const text = `${said}${link} \u00ab${sent}\u00bb` +
        (sent % 8 === 7 && kParagraph === 0 ? "\n" : " ");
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
