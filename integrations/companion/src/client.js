// The VelMs control API over plain node:http / node:https, so that a self-signed studio certificate can be
// trusted by its file (ca) without touching the process-wide TLS settings.
import http from 'node:http'
import https from 'node:https'

export const ApiVersionPath = '/api/v1'

// What went wrong, in the terms the connection status shows.
export const Failure = Object.freeze({
	Unreachable: 'unreachable',
	TokenRefused: 'token_refused',
	Forbidden: 'forbidden',
	VersionUnsupported: 'version_unsupported',
	Request: 'request',
	Protocol: 'protocol',
})

export class ApiError extends Error {
	constructor(kind, message, { status = 0, code = '', field = '' } = {}) {
		super(message)
		this.name = 'ApiError'
		this.kind = kind
		this.status = status
		this.code = code
		this.field = field
	}
}

// A 429 is retried after the server's Retry-After (seconds), at most this many times and never waiting longer
// than MaxRetryAfterMs in all: a button press is either done soon or reported.
const MaxRetries = 3
const MaxRetryAfterMs = 5000

// The wait a 429 asks for, in ms: Retry-After as seconds (the API's form) or an HTTP date; 1 s without one.
export function retryAfterMs(header, now = Date.now()) {
	if (header === undefined || header === null || header === '') return 1000
	const text = String(header).trim()
	if (/^\d+$/.test(text)) return Number(text) * 1000
	const at = Date.parse(text)
	return Number.isNaN(at) ? 1000 : Math.max(0, at - now)
}

// Bodies above this are refused: the API's own answers are far smaller, and a module must not buffer
// whatever a wrong host sends.
const MaxBodyBytes = 8 << 20

export class VelmsClient {
	constructor({ host, port, token, useHttps = false, ca = undefined, timeoutMs = 5000 }) {
		this.host = host
		this.port = port
		this.token = token
		this.useHttps = useHttps
		this.ca = ca
		this.timeoutMs = timeoutMs
	}

	// Options for node:http(s).request; the token goes in the header only, never in a URL or a log.
	requestOptions(method, path, headers = {}) {
		return {
			host: this.host,
			port: this.port,
			method,
			path,
			ca: this.ca,
			headers: { Authorization: `Bearer ${this.token}`, Accept: 'application/json', ...headers },
		}
	}

	transport() {
		return this.useHttps ? https : http
	}

	// One JSON request; resolves with the parsed body (or null for 204), rejects with an ApiError. A 429 is
	// sent again after the Retry-After the server gave, while the waits stay within MaxRetryAfterMs.
	async request(method, path, body = undefined) {
		let waited = 0
		for (let attempt = 0; ; attempt++) {
			try {
				return await this.requestOnce(method, path, body)
			} catch (e) {
				if (!(e instanceof ApiError) || e.status !== 429 || attempt >= MaxRetries) throw e
				const wait = retryAfterMs(e.retryAfter)
				if (waited + wait > MaxRetryAfterMs) throw e
				waited += wait
				await new Promise((r) => setTimeout(r, wait))
			}
		}
	}

	requestOnce(method, path, body = undefined) {
		const payload = body === undefined ? undefined : Buffer.from(JSON.stringify(body))
		const headers = payload ? { 'Content-Type': 'application/json', 'Content-Length': payload.length } : {}
		return new Promise((resolve, reject) => {
			const req = this.transport().request(this.requestOptions(method, path, headers), (res) => {
				const chunks = []
				let size = 0
				res.on('data', (c) => {
					size += c.length
					if (size > MaxBodyBytes) {
						req.destroy(new ApiError(Failure.Protocol, 'answer too large'))
						return
					}
					chunks.push(c)
				})
				res.on('end', () => {
					try {
						resolve(this.interpret(res.statusCode, Buffer.concat(chunks).toString('utf8'), path))
					} catch (e) {
						if (e instanceof ApiError) e.retryAfter = res.headers['retry-after']
						reject(e)
					}
				})
				res.on('error', (e) => reject(toApiError(e)))
			})
			req.setTimeout(this.timeoutMs, () => req.destroy(new ApiError(Failure.Unreachable, 'no answer in time')))
			req.on('error', (e) => reject(toApiError(e)))
			if (payload) req.write(payload)
			req.end()
		})
	}

	interpret(status, text, path) {
		let json = null
		if (text.length > 0) {
			try {
				json = JSON.parse(text)
			} catch {
				if (status === 404)
					throw new ApiError(Failure.VersionUnsupported, `${path}: not an API of this version`, { status })
				throw new ApiError(Failure.Protocol, `${path}: answer is not JSON (HTTP ${status})`, { status })
			}
		}
		if (status >= 200 && status < 300) return json
		const err = (json && json.error) || {}
		const message = err.message || `HTTP ${status}`
		const detail = { status, code: err.code || '', field: err.field || '' }
		if (status === 401) throw new ApiError(Failure.TokenRefused, 'token refused', detail)
		if (status === 403) throw new ApiError(Failure.Forbidden, 'the token may only read', detail)
		// A 404 without the API's error body means the server does not speak this version.
		if (status === 404 && !json?.error)
			throw new ApiError(Failure.VersionUnsupported, `${path}: not an API of this version`, detail)
		throw new ApiError(Failure.Request, message, detail)
	}

	system() {
		return this.request('GET', `${ApiVersionPath}/system`)
	}
	stations() {
		return this.request('GET', `${ApiVersionPath}/stations`).then((b) => b.stations)
	}
	map() {
		return this.request('GET', `${ApiVersionPath}/map`).then((b) => b.placements)
	}
	terminals() {
		return this.request('GET', `${ApiVersionPath}/terminals`).then((b) => b.terminals)
	}
	setTerminal(id, change) {
		return this.request('PATCH', `${ApiVersionPath}/terminals/${encodeURIComponent(id)}`, change)
	}
	addTerminal(id, name) {
		return this.request('POST', `${ApiVersionPath}/terminals`, { id, name })
	}
	removeTerminal(id) {
		return this.request('DELETE', `${ApiVersionPath}/terminals/${encodeURIComponent(id)}`)
	}
	recording() {
		return this.request('GET', `${ApiVersionPath}/recording`)
	}
	setRecording(on) {
		return this.request('PUT', `${ApiVersionPath}/recording`, { on })
	}
	// The active alarms (acknowledged or not); the cleared ones the server keeps are left out.
	alarms() {
		return this.request('GET', `${ApiVersionPath}/alarms`).then((b) => b.alarms.filter((a) => a.state !== 'cleared'))
	}
	// Every active alarm, or those of `ids`: the alarms acknowledged now.
	acknowledgeAlarms(ids = undefined) {
		return this.request('POST', `${ApiVersionPath}/alarms/acknowledge`, ids ? { ids } : undefined).then(
			(b) => b.acknowledged,
		)
	}
	discovery() {
		return this.request('POST', `${ApiVersionPath}/discovery`)
	}
}

export function toApiError(e) {
	if (e instanceof ApiError) return e
	return new ApiError(Failure.Unreachable, e && e.code ? `${e.code}` : String(e && e.message))
}
