// The baseline of the local server's benchmark: a minimal server written with
// the official MCP TypeScript SDK (Streamable HTTP, stateless, JSON replies)
// that answers tools/list with the same catalogue and every tools/call with
// one small fixed text, behind the same bearer check, on 127.0.0.1 only.
// Prints "PORT <n>" once it listens.
// Usage: node sdk-server.mjs <golden tools file> <token>
import { readFileSync } from 'node:fs';
import http from 'node:http';
import { Server } from '@modelcontextprotocol/sdk/server/index.js';
import { StreamableHTTPServerTransport } from '@modelcontextprotocol/sdk/server/streamableHttp.js';
import { CallToolRequestSchema, ListToolsRequestSchema } from '@modelcontextprotocol/sdk/types.js';

const [goldenPath, token] = process.argv.slice(2);
const { tools } = JSON.parse(readFileSync(goldenPath, 'utf8'));

const httpServer = http.createServer(async (req, res) => {
  if (req.headers.authorization !== `Bearer ${token}`) {
    res.writeHead(401).end();
    return;
  }
  // Stateless mode: one server and transport per request, as the SDK asks.
  const server = new Server({ name: 'sdk-baseline', version: '1.0.0' }, { capabilities: { tools: {} } });
  server.setRequestHandler(ListToolsRequestSchema, async () => ({ tools }));
  server.setRequestHandler(CallToolRequestSchema, async () => ({
    content: [{ type: 'text', text: '{"text":"- [C001] task 0","cards":[]}' }],
  }));
  const transport = new StreamableHTTPServerTransport({ sessionIdGenerator: undefined, enableJsonResponse: true });
  res.on('close', () => {
    transport.close();
    server.close();
  });
  await server.connect(transport);
  await transport.handleRequest(req, res);
});
httpServer.listen(0, '127.0.0.1', () => {
  process.stdout.write(`PORT ${httpServer.address().port}\n`);
});
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
