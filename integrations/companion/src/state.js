// What the module knows of the site, built from the lists and kept current by the events. Pure: no I/O,
// so that the feedbacks and variables can be tested on their own.

export class SiteState {
	constructor() {
		this.stations = new Map() // serial -> { serial, name, type, online, maintenance, placed }
		this.terminals = new Map() // id -> { id, name, talk, listen, status }
		this.recording = false
		// The program's active alarms (id -> alarm, as GET /alarms lists them); null when the server has no
		// alarm list (an older version): then the module rings and acknowledges by its own rule.
		this.alarms = null
		this.acknowledged = new Set() // without the server's list: serials whose current alarm was acknowledged
	}

	// A whole picture from the lists (at connect and after a replay gap).
	load({ stations = [], placements = [], terminals = [], recording = null, alarms = null }) {
		const placed = new Map(placements.map((p) => [p.serial, p]))
		this.stations.clear()
		for (const s of stations) {
			const p = placed.get(s.serial)
			this.stations.set(s.serial, {
				serial: s.serial,
				name: s.name || (p && p.name) || '',
				type: s.type,
				online: !!s.online,
				maintenance: !!(s.maintenance || (p && p.maintenance)),
				placed: !!p,
			})
		}
		// A placement whose station never reported is offline as far as anyone can tell.
		for (const p of placements) {
			if (!this.stations.has(p.serial))
				this.stations.set(p.serial, {
					serial: p.serial,
					name: p.name || '',
					type: -1,
					online: !!p.online,
					maintenance: !!p.maintenance,
					placed: true,
				})
		}
		this.terminals.clear()
		for (const t of terminals) this.setTerminal(t)
		if (recording) this.recording = !!recording.on
		this.alarms = alarms ? new Map() : null
		for (const a of alarms || []) this.setAlarm(a)
		for (const serial of [...this.acknowledged]) if (!this.isAlarming(serial, true)) this.acknowledged.delete(serial)
	}

	setTerminal(t) {
		this.terminals.set(t.id, {
			id: t.id,
			name: t.name ?? this.terminals.get(t.id)?.name ?? '',
			talk: !!t.talk,
			listen: !!t.listen,
			status: t.status,
		})
	}

	setAlarm(a) {
		if (!this.alarms || !a || typeof a.id !== 'number') return
		if (a.state === 'cleared') this.alarms.delete(a.id)
		else this.alarms.set(a.id, { id: a.id, kind: a.kind, subject: a.subject, text: a.text, state: a.state })
	}

	// Applies one event; returns which parts changed ('stations', 'terminals', 'recording'), or 'resync'
	// when the module must reload the lists (an unknown terminal, a replay gap).
	apply({ type, data }) {
		switch (type) {
			case 'station.online':
			case 'station.offline': {
				const online = type === 'station.online'
				const s = this.stations.get(data.serial)
				if (!s) return ['resync']
				s.online = online
				if (data.name) s.name = data.name
				if (online) this.acknowledged.delete(data.serial)
				return ['stations']
			}
			case 'station.config':
				return this.stations.has(data.serial) ? [] : ['resync']
			case 'terminal.status': {
				const known = this.terminals.get(data.id)
				if (!known) return ['resync']
				this.setTerminal({ ...known, ...data })
				return ['terminals']
			}
			case 'alarm.raised':
			case 'alarm.changed':
			case 'alarm.acknowledged':
			case 'alarm.cleared':
				if (!this.alarms) return []
				this.setAlarm(data)
				return ['stations']
			case 'recording.switched':
				this.recording = !!data.on
				return ['recording']
			case 'replay.gap':
				return ['resync']
			default:
				return []
		}
	}

	// A station rings the alarm as on the map: placed, offline, not in maintenance (and not acknowledged,
	// unless ignoreAck). With the server's list, that is its station.offline alarm, acknowledged by anyone
	// (the program, the floor page, another module) or not.
	isAlarming(serial, ignoreAck = false) {
		if (this.alarms) {
			for (const a of this.alarms.values())
				if (a.kind === 'station.offline' && a.subject === serial) return ignoreAck || a.state === 'active'
			return false
		}
		const s = this.stations.get(serial)
		if (!s || !s.placed || s.online || s.maintenance) return false
		return ignoreAck || !this.acknowledged.has(serial)
	}

	// Alarms of any kind nobody has acknowledged yet (0 without the server's list).
	unacknowledgedAlarms() {
		return this.alarms ? [...this.alarms.values()].filter((a) => a.state === 'active').length : 0
	}

	alarming() {
		return [...this.stations.keys()].filter((serial) => this.isAlarming(serial))
	}

	// Without the server's list: acknowledging silences the alarms of now; a station that comes back and
	// drops again rings anew. (With it, the acknowledgement is the server's: see the action.)
	acknowledge() {
		for (const serial of this.alarming()) this.acknowledged.add(serial)
	}

	stationState(serial) {
		const s = this.stations.get(serial)
		if (!s) return 'unknown'
		if (s.maintenance) return 'maintenance'
		return s.online ? 'online' : 'offline'
	}

	counts() {
		let online = 0
		let offline = 0
		for (const s of this.stations.values()) {
			if (s.online) online++
			else offline++
		}
		return { online, offline, alarming: this.alarming().length, unacknowledged: this.unacknowledgedAlarms() }
	}
}
