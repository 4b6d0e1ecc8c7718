// The control-surface instance: wires the connection into the host's status, log, actions, feedbacks,
// variables and presets.
import { InstanceBase, runEntrypoint, InstanceStatus } from '@companion-module/base'
import { Connection } from './connection.js'
import {
	actionDefinitions,
	feedbackDefinitions,
	presetDefinitions,
	variableDefinitions,
	variableValues,
} from './definitions.js'
import { configFields } from './config.js'

class VelmsInstance extends InstanceBase {
	async init(config) {
		await this.configUpdated(config)
	}

	async configUpdated(config) {
		if (this.connection) this.connection.stop()
		this.config = config
		this.connection = new Connection(config, {
			onStatus: (status, message) =>
				this.updateStatus(
					status in InstanceStatusByValue ? InstanceStatusByValue[status] : InstanceStatus.UnknownWarning,
					message,
				),
			onLog: (level, message) => this.log(level, message),
			onChanged: (parts) => this.refresh(parts),
		})
		this.refresh(['lists'])
		await this.connection.start()
	}

	async destroy() {
		if (this.connection) this.connection.stop()
	}

	getConfigFields() {
		return configFields()
	}

	refresh(parts) {
		const state = this.connection.state
		if (parts.includes('lists')) {
			this.setActionDefinitions(actionDefinitions(state, this.connection))
			this.setFeedbackDefinitions(feedbackDefinitions(state))
			this.setVariableDefinitions(variableDefinitions(state))
			this.setPresetDefinitions(presetDefinitions(state, this.label))
		}
		this.setVariableValues(variableValues(state))
		this.checkFeedbacks()
	}
}

const InstanceStatusByValue = Object.fromEntries(Object.values(InstanceStatus).map((v) => [v, v]))

runEntrypoint(VelmsInstance, [])
