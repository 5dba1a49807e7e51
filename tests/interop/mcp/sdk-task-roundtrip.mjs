// Drives the board tools with the official MCP TypeScript client: creates a
// task, moves it, reads it back. Prints one JSON line with every tool result
// as the client decoded it.
// Usage: node sdk-task-roundtrip.mjs <url> <token>
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

const [url, token] = process.argv.slice(2);
const transport = new StreamableHTTPClientTransport(new URL(url), {
  requestInit: { headers: { Authorization: `Bearer ${token}` } },
});
const client = new Client({ name: 'vantle-interop', version: '1.0.0' });

// The tool's result dictionary, parsed from its one text item.
const call = async (name, args) => {
  const result = await client.callTool({ name, arguments: args });
  const text = result.content?.[0]?.text ?? '';
  return { isError: result.isError === true, items: result.content?.length ?? 0, text,
           value: result.isError ? null : JSON.parse(text) };
};

const report = {};
try {
  await client.connect(transport);
  report.created = await call('create_task', { title: 'Ship the "beta"', priority: 'high', tags: ['release', 'Release '] });
  const id = report.created.value?.id;
  report.moved = await call('move_task', { id, column: 'in progress' });
  report.context = await call('get_task_context', { id });
  report.listed = await call('list_tasks', { column: 'In Progress' });
  report.toInbox = await call('move_task', { id, column: 'Inbox' });
} catch (error) {
  report.failure = String(error?.message ?? error);
}
await client.close().catch(() => {});
process.stdout.write(JSON.stringify(report) + '\n');
