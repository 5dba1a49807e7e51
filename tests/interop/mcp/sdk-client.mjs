// Drives the local server with the official MCP TypeScript client over
// Streamable HTTP: connect (initialize + initialized), list the tools, call
// one that does not exist. Prints one JSON line with what it saw.
// Usage: node sdk-client.mjs <url> <token>
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

const [url, token] = process.argv.slice(2);
const exchanges = [];
const errors = [];

// Records every HTTP exchange the transport makes.
const recordingFetch = async (input, init) => {
  const response = await fetch(input, init);
  exchanges.push({ method: init?.method ?? 'GET', status: response.status });
  return response;
};

const transport = new StreamableHTTPClientTransport(new URL(url), {
  fetch: recordingFetch,
  requestInit: { headers: { Authorization: `Bearer ${token}` } },
});
const client = new Client({ name: 'vantle-interop', version: '1.0.0' });
client.onerror = (error) => errors.push(String(error?.message ?? error));

const report = { exchanges, errors };
try {
  await client.connect(transport);
  report.serverInfo = client.getServerVersion();
  report.protocolVersion = transport.protocolVersion;
  report.sessionId = transport.sessionId;
  report.capabilities = client.getServerCapabilities();
  const listed = await client.listTools();
  report.tools = listed.tools;
  report.unknownTool = await client.callTool({ name: 'no_such_tool', arguments: {} });
  // Give the optional event-stream GET that follows "initialized" time to settle.
  await new Promise((resolve) => setTimeout(resolve, 300));
} catch (error) {
  report.failure = String(error?.message ?? error);
}
await client.close().catch(() => {});
process.stdout.write(JSON.stringify(report) + '\n');
