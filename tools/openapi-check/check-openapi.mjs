// Validates the OpenAPI document, then (optionally) every recorded response in a directory against the
// schema of its operation and status. A recorded response is <name>.json holding
// {"operationId": ..., "status": ..., "body": ...}.
import SwaggerParser from '@apidevtools/swagger-parser';
import Ajv from 'ajv';
import addFormats from 'ajv-formats';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

const [docPath, responsesDir] = process.argv.slice(2);
if (!docPath) {
  console.error('usage: check-openapi.mjs openapi.yaml [responses-dir]');
  process.exit(2);
}

let api;
try {
  // validate() checks the document against the OpenAPI 3.0 schema and resolves every $ref.
  api = await SwaggerParser.validate(docPath);
} catch (e) {
  console.error(`openapi document invalid: ${e.message}`);
  process.exit(1);
}
console.log(`openapi document valid: ${api.info.title} ${api.info.version}`);
if (!responsesDir)
  process.exit(0);

// OpenAPI 3.0 schemas are JSON Schema with a few keywords of their own; nullable is the only one used here.
const ajv = new Ajv({ strict: false, allErrors: true });
addFormats(ajv);

const operations = new Map();
for (const [path, item] of Object.entries(api.paths)) {
  for (const [method, op] of Object.entries(item)) {
    if (op && op.operationId)
      operations.set(op.operationId, { path, method, op });
  }
}

let failed = 0;
let checked = 0;
const files = readdirSync(responsesDir).filter((f) => f.endsWith('.json')).sort();
for (const f of files) {
  const rec = JSON.parse(readFileSync(join(responsesDir, f), 'utf8'));
  let schema;
  if (rec.schema) {
    // An event payload or another named component.
    schema = api.components.schemas[rec.schema];
    if (!schema) {
      console.error(`${f}: no component schema ${rec.schema}`);
      failed++;
      continue;
    }
  } else {
    const entry = operations.get(rec.operationId);
    if (!entry) {
      console.error(`${f}: unknown operationId ${rec.operationId}`);
      failed++;
      continue;
    }
    const response = entry.op.responses[String(rec.status)];
    if (!response) {
      console.error(`${f}: ${rec.operationId} documents no status ${rec.status}`);
      failed++;
      continue;
    }
    const content = response.content && response.content['application/json'];
    if (!content) {
      if (rec.body !== null && rec.body !== undefined) {
        console.error(`${f}: ${rec.operationId} ${rec.status} documents no JSON body`);
        failed++;
      } else {
        checked++;
      }
      continue;
    }
    schema = content.schema;
  }
  const validate = ajv.compile(schema);
  checked++;
  if (!validate(rec.body)) {
    failed++;
    console.error(`${f}: ${rec.operationId || rec.schema} ${rec.status || ''} does not match: ${ajv.errorsText(validate.errors)}`);
    console.error(`  body: ${JSON.stringify(rec.body).slice(0, 400)}`);
  }
}
console.log(`${checked - failed} passed, ${failed} failed`);
process.exit(failed === 0 && checked > 0 ? 0 : 1);
