// Many official MCP TypeScript clients connecting to the server at once,
// in one process: each connects (initialize + initialized, and the optional
// event-stream GET), lists the tools and creates one task. Prints one JSON
// line: how many of each step succeeded, the HTTP statuses seen by method,
// and the first few failures.
// Usage: node sdk-clients-together.mjs <url> <token> [clients]
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

const [url, token, count = '300'] = process.argv.slice(2);
const clients = Number(count);
const statuses = {};
const failures = [];
const done = { connected: 0, listed: 0, created: 0 };

const countingFetch = async (input, init) => {
  const response = await fetch(input, init);
  const key = `${init?.method ?? 'GET'} ${response.status}`;
  statuses[key] = (statuses[key] ?? 0) + 1;
  return response;
};

async function one(i) {
  const transport = new StreamableHTTPClientTransport(new URL(url), {
    fetch: countingFetch,
    requestInit: { headers: { Authorization: `Bearer ${token}` } },
  });
  const client = new Client({ name: `together-${i}`, version: '1.0.0' });
  try {
    await client.connect(transport);
    done.connected++;
    const listed = await client.listTools();
    if (listed.tools.length > 0) done.listed++;
    const created = await client.callTool({ name: 'create_task', arguments: { title: `together ${i}` } });
    if (!created.isError) done.created++;
  } catch (error) {
    if (failures.length < 5) failures.push(String(error?.message ?? error));
  }
  await client.close().catch(() => {});
}

await Promise.all(Array.from({ length: clients }, (_, i) => one(i)));
// Let the optional event-stream GETs that follow "initialized" settle.
await new Promise((resolve) => setTimeout(resolve, 500));
process.stdout.write(JSON.stringify({ clients, ...done, statuses, failures }) + '\n');
